/*
 * Turns a table of withholdings into the lines of the fortnight's text file, and holds the
 * conversions for texts, dates and amounts that go with it. WriteIvaFile matches the columns,
 * checks them and the certificate numbers, and only then passes the rows to a LineWriter, which
 * gathers lines in a buffer and hands them to the sink. Cells that do not read as a date or an
 * amount are still written, as cleaned text, so writing does not depend on a review without
 * findings.
 */
#include "iva/IvaFile.h"

#include <cstdint>

#include "common/LibreriaGeneral.h"
#include "common/TextEncoding.h"
#include "common/UserError.h"
#include "fiscal/Dates.h"
#include "iva/IvaColumns.h"

namespace {

// An empty text fails, and so does a sign or a blank, so what passes can go to std::stoi once its
// length is bounded.
bool AllDigits(std::string_view t) {
    for (char c : t)
        if (c < '0' || c > '9') return false;
    return !t.empty();
}

// The ASCII letter an accented Latin letter is written with; 0 for none.
char PlainLetter(char32_t cp) {
    static constexpr std::string_view kFrom = "ÀÁÂÃÄÅàáâãäåÈÉÊËèéêëÌÍÎÏìíîïÒÓÔÕÖòóôõöÙÚÛÜùúûüÑñÇçÝýÿªº";
    // kTo holds one byte for each character of kFrom, in the same order: at moves by bytes through
    // the UTF-8 text while index counts characters. A letter added to one string needs its partner
    // at the same place in the other.
    static constexpr std::string_view kTo = "AAAAAAaaaaaaEEEEeeeeIIIIiiiiOOOOOoooooUUUUuuuuNnCcYyyao";
    std::size_t index = 0;
    for (std::size_t at = 0; at < kFrom.size(); ++index) {
        char32_t from = 0;
        at += DecodeUtf8(kFrom, at, from);
        if (from == cp) return kTo[index];
    }
    return 0;
}

std::string TwoDigitsOf(int n) {
    return {static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)};
}

}  // namespace

// The lengths are checked before std::stoi, so it cannot overflow. Months "3" and "03" both give
// 3; "003" and "13" give nothing.
std::optional<Fortnight> FortnightOf(const IvaTexts& texts) {
    if (texts.year.size() != 4 || !AllDigits(texts.year)) return std::nullopt;
    if (texts.month.empty() || texts.month.size() > 2 || !AllDigits(texts.month)) return std::nullopt;
    const int month = std::stoi(texts.month);
    if (month < 1 || month > 12 || (texts.half != 1 && texts.half != 2)) return std::nullopt;
    return Fortnight{std::stoi(texts.year), month, texts.half};
}

std::string IvaFileName(const IvaTexts& texts) {
    std::string rif;
    for (char c : FieldText(texts.rif))
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) rif.push_back(c);
    const auto fortnight = FortnightOf(texts);
    const std::string period = fortnight ? fortnight->Periodo() : FieldText(texts.year + texts.month);
    return "RETENCIONES_IVA_" + rif + "_" + period + "_Q" + std::to_string(texts.half) + ".TXT";
}

std::string FieldText(std::string_view text) {
    TrimBlanks(text);
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte < 0x80) {
            if (byte >= 0x20 && byte != 0x7F) out.push_back(static_cast<char>(byte));
            ++at;
            continue;
        }
        char32_t cp = 0;
        const std::size_t length = DecodeUtf8(text, at, cp);
        // A byte that starts no valid sequence becomes "?" and is skipped alone, so the loop moves
        // on and a valid character after it is still read.
        if (length == 0) {
            out.push_back('?');
            ++at;
            continue;
        }
        at += length;
        if (cp == 0xA0) {
            out.push_back(' ');
        } else if (const char plain = PlainLetter(cp)) {
            out.push_back(plain);
        } else if (cp >= 0xA0) {
            out.push_back('?');
        }  // C1 controls are dropped, as the others are
    }
    TrimBlanks(out);  // a no-break space at an end
    return out;
}

bool IsFieldText(std::string_view text) {
    if (!text.empty() && (IsBlank(text.front()) || IsBlank(text.back()))) return false;
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) return false;
    return true;
}

// Length and separators pick the form before ReadSheetDate reads the text, and testing the length
// first keeps the indexes in range. "05/03/2026" becomes "2026-03-05"; with a blank in front it
// has 11 characters and gives nothing.
std::optional<std::string> FileDate(std::string_view text) {
    // Only the two strict forms; others are the review's to correct.
    const bool dmy = text.size() == 10 && text[2] == '/' && text[5] == '/';
    const bool ymd = text.size() == 10 && text[4] == '-' && text[7] == '-';
    if (!dmy && !ymd) return std::nullopt;
    const auto date = ReadSheetDate(text);
    if (!date || !date->real) return std::nullopt;
    return std::to_string(date->year) + "-" + TwoDigitsOf(date->month) + "-" + TwoDigitsOf(date->day);
}

std::string TwoDecimals(Hundredths value) {
    // For 123450 the whole part is 123400 and the cents 50, giving "1234.50". The value must not
    // be negative, since its remainder is turned straight into digits.
    std::string out = FormatPlain(value - value % 100);
    const int cents = static_cast<int>(value % 100);
    out += '.';
    out += TwoDigitsOf(cents);
    return out;
}

Hundredths WithheldOf(Hundredths base, Hundredths alicuota, Hundredths porcentaje) {
    // cents × hundredths × hundredths over 10^8: cents, rounded once. Past 10^28 the product would
    // overflow; amounts that large are not money anyone declares, and two roundings do for them.
    constexpr Hundredths kLargest = Hundredths{10'000'000'000'000'000} * 1'000'000'000'000;
    // The limits on the two rates matter as much as the one on the base: at most 10000 (100.00)
    // each, they keep the product below 10^36.
    if (base >= kLargest || alicuota > 10000 || porcentaje > 10000)
        return PercentOf(PercentOf(base, alicuota), porcentaje);
    // Adding half the divisor rounds half up. Base 1000.00 at 16 % and 75 %: 100000 × 1600 × 7500
    // is 1.2 × 10^12, which gives 12000, or 120.00.
    return (base * alicuota * porcentaje + 50'000'000) / 100'000'000;
}

Hundredths TaxOf(Hundredths base, Hundredths alicuota) { return PercentOf(base, alicuota); }

namespace {

// The file can do without the other columns: IvaRetenido is computed, the certificate number can
// come from numbers, and the affected document and the expediente go as 0. PorcentajeRetencion is
// checked apart, in ValidateIvaTable.
constexpr IvaColumn kNeeded[] = {
    IvaColumn::kFechaDocumento,  IvaColumn::kTipoDocumento, IvaColumn::kRifProveedor,
    IvaColumn::kNumeroDocumento, IvaColumn::kNumeroControl, IvaColumn::kMontoTotal,
    IvaColumn::kBaseImponible,   IvaColumn::kMontoExento,   IvaColumn::kAlicuota,
};

// Builds the TAB-separated lines in memory. It keeps references to the table, the columns and the
// sink, which must outlive it, and its destruction flushes nothing: whoever uses it calls Flush
// after the last line.
class LineWriter {
  public:
    LineWriter(const WithholdingsTable& table, const IvaColumns& columns, ByteSink& sink)
        : table_(table), columns_(columns), sink_(sink) {}

    std::string_view Cell(IvaColumn c, int row) const {
        return columns_.Has(c) ? table_.Cell(columns_[c], row) : std::string_view();
    }

    void Field(std::string_view text) {
        if (!first_) buffer_ += '\t';
        first_ = false;
        buffer_ += text;
    }
    void Text(std::string_view text) { Field(FieldText(text)); }
    // An amount in the file's form when it reads as one; an empty cell as 0.00 when empty_is_zero.
    void Amount(std::string_view text, bool empty_is_zero = false) {
        if (const auto value = ParseHundredths(text)) return Field(TwoDecimals(*value));
        std::string_view trimmed = text;
        TrimBlanks(trimmed);
        // Without empty_is_zero an empty amount stays an empty field, which still keeps the line's
        // count of fields.
        if (trimmed.empty() && empty_is_zero) return Field("0.00");
        Text(text);
    }
    void TextOrZero(std::string_view text) {
        const std::string field = FieldText(text);
        Field(field.empty() ? "0" : field);
    }
    void EndLine() {
        buffer_ += "\r\n";
        first_ = true;
        // Checked only at a line's end, so the sink receives whole lines, once 1 MiB has gathered.
        if (buffer_.size() >= (1u << 20)) Flush();
    }
    void Flush() {
        sink_.Write(buffer_);
        buffer_.clear();
    }

  private:
    const WithholdingsTable& table_;
    const IvaColumns& columns_;
    ByteSink& sink_;
    std::string buffer_;
    bool first_ = true;
};

}  // namespace

void ValidateIvaTable(const WithholdingsTable& table) {
    // Row 0 is the header, so fewer than two rows means nothing to declare, and the single line
    // for that needs no columns.
    if (table.RowCount() < 2) return;
    const IvaColumns columns = MatchIvaColumns(table);
    for (IvaColumn c : kNeeded) {
        if (!columns.Has(c))
            throw UserError("Falta la columna " + std::string(IvaColumnName(c)) +
                            ": el archivo del SENIAT la necesita en cada línea.");
    }
    if (!columns.Has(IvaColumn::kPorcentajeRetencion))
        throw UserError(
            "Falta la columna PorcentajeRetencion: el IVA retenido se calcula y se revisa con ella.");
}

void WriteIvaFile(const WithholdingsTable& table, const IvaTexts& texts, ByteSink& sink,
                  const std::vector<std::string>* numbers) {
    const IvaColumns columns = MatchIvaColumns(table);
    const std::string rif = FieldText(texts.rif);
    const std::string period = FieldText(texts.year + texts.month);
    LineWriter out(table, columns, sink);
    if (table.RowCount() < 2) {
        out.Field(rif);
        out.Field(period);
        for (int i = 0; i < 14; ++i) out.Field("0");
        out.EndLine();
        out.Flush();
        return;
    }
    ValidateIvaTable(table);
    const bool computed = !columns.Has(IvaColumn::kIvaRetenido);
    // An assigned number wins over the row's own. numbers is indexed by table row, the header
    // included, and may be shorter than the table.
    auto number_of = [&](int row) -> std::string {
        if (numbers && static_cast<std::size_t>(row) < numbers->size() && !(*numbers)[row].empty())
            return (*numbers)[row];
        return FieldText(out.Cell(IvaColumn::kNumeroComprobante, row));
    };
    // A pass of its own, so that a row without a number stops the file before the sink has
    // received earlier lines. The message adds 1 because row 0 is the header and people count rows
    // from 1.
    for (int row = 1; row < table.RowCount(); ++row) {
        if (number_of(row).empty())
            throw UserError("La fila " + std::to_string(row + 1) +
                            " no tiene número de comprobante (NumeroComprobante) ni se le asignó uno.");
    }
    for (int row = 1; row < table.RowCount(); ++row) {
        out.Field(rif);
        out.Field(period);
        const std::string_view date = out.Cell(IvaColumn::kFechaDocumento, row);
        if (const auto file_date = FileDate(date)) {
            out.Field(*file_date);
        } else {
            out.Text(date);
        }
        out.Field("C");
        out.Text(out.Cell(IvaColumn::kTipoDocumento, row));
        out.Text(out.Cell(IvaColumn::kRifProveedor, row));
        out.Text(out.Cell(IvaColumn::kNumeroDocumento, row));
        out.Text(out.Cell(IvaColumn::kNumeroControl, row));
        out.Amount(out.Cell(IvaColumn::kMontoTotal, row));
        out.Amount(out.Cell(IvaColumn::kBaseImponible, row));
        std::string_view given = out.Cell(IvaColumn::kIvaRetenido, row);
        TrimBlanks(given);
        // A blank cell is computed even when the column exists. A figure that is present goes as
        // given, even if it differs from the computed one.
        if (computed || given.empty()) {
            const auto base = ParseHundredths(out.Cell(IvaColumn::kBaseImponible, row));
            const auto rate = ParseHundredths(out.Cell(IvaColumn::kAlicuota, row));
            const auto percent = ParseHundredths(out.Cell(IvaColumn::kPorcentajeRetencion, row));
            // Without the three figures nothing can be computed; the review names the cell at fault.
            out.Field(base && rate && percent ? TwoDecimals(WithheldOf(*base, *rate, *percent)) : "");
        } else {
            out.Amount(out.Cell(IvaColumn::kIvaRetenido, row));
        }
        out.TextOrZero(out.Cell(IvaColumn::kDocumentoAfectado, row));
        out.Field(number_of(row));
        out.Amount(out.Cell(IvaColumn::kMontoExento, row), true);
        out.Amount(out.Cell(IvaColumn::kAlicuota, row));
        out.TextOrZero(out.Cell(IvaColumn::kNumeroExpediente, row));
        out.EndLine();
    }
    out.Flush();
}
