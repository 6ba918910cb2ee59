/*
 * Carries the unit-value table and the sustraendo between settings-file lines and the text rows of
 * the window, and checks the rows on their way out. Reading is lenient: ReadGeneralSettings
 * gathers rows by their index and keeps a value that does not parse as it stands. Saving is
 * strict: OrderedUtRows and AppendGeneralSettingsLines both go through CheckedUtTable, so rows put
 * in order and rows written to the file pass the same checks, and the first one that fails throws
 * a UserError.
 */
#include "configurar/GeneralSettings.h"

#include <algorithm>
#include <set>

#include "common/TextEncoding.h"
#include "common/UserError.h"
#include "configurar/SettingsFile.h"
#include "fiscal/Dates.h"

// ZeroPad3 pads but never cuts, so row 7 gives "ut007" and row 1000 gives "ut1000".
std::string UtRowKey(int row, std::string_view field) {
    return std::string(kGeneralPrefix) + "_ut" + ZeroPad3(row) + "_" + std::string(field);
}
std::string SustraendoKey() { return std::string(kGeneralPrefix) + "_sustraendo"; }

namespace {

// Nothing means no such line; a line with nothing after its "=" gives an empty string instead. The
// cut is at the first "=", so a value may contain further ones.
std::optional<std::string> ValueOf(const SettingsList& list, const std::string& key) {
    const std::string line = list.FindSettingLine(key);
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) return std::nullopt;
    return line.substr(eq + 1);
}

std::string_view Trim(std::string_view t) {
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
    return t;
}

// Bolívares as an accountant types them: "43", "43,00", "1.234,50".
std::optional<Hundredths> Bolivares(std::string_view text) {
    text = Trim(text);
    // The emptiness test is needed because all_of holds for an empty range. Bare digits go
    // straight to ParseHundredths; any other text must first be accepted by CorrectedAmount.
    if (!text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return ParseHundredths(text);
    const auto plain = CorrectedAmount(text);
    return plain ? ParseHundredths(*plain) : std::nullopt;
}

std::optional<CalendarDate> Day(std::string_view text) {
    const auto d = ReadSheetDate(Trim(text));
    if (!d || !d->real || d->year < 1900 || d->year > 9999) return std::nullopt;
    return CalendarDate{d->year, d->month, d->day};
}

bool Before(const CalendarDate& a, const CalendarDate& b) {
    if (a.year != b.year) return a.year < b.year;
    if (a.month != b.month) return a.month < b.month;
    return a.day < b.day;
}

// Being noreturn, it lets the callers use an optional right after the test that refuses an empty
// one.
[[noreturn]] void Refuse(const std::string& what) {
    throw UserError("No se puede guardar la configuración: en la tabla de la unidad tributaria, " + what);
}

// A checked value with its place in the user's input, which sorting would otherwise lose and the
// messages need.
struct CheckedRow {
    UtValue value;
    int row;  // counted from 1
};

// Checks the rows one by one in the order given, then sorts them by date and looks for repeated
// days. The result is never empty.
std::vector<CheckedRow> CheckedRows(const std::vector<UtRowText>& rows) {
    if (rows.empty())
        throw UserError(
            "No se puede guardar la configuración: la tabla de la unidad tributaria está vacía. Deje al "
            "menos un valor, el de la Gaceta Oficial vigente.");
    std::vector<CheckedRow> out;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const UtRowText& r = rows[i];
        const std::string row = "la fila " + std::to_string(i + 1);
        if (Trim(r.from).empty()) Refuse(row + " no tiene la fecha desde la que rige el valor.");
        const auto day = Day(r.from);
        if (!day)
            Refuse(row + " tiene «" + r.from +
                   "» como fecha, que no es un día del calendario escrito dd/mm/aaaa.");
        if (Trim(r.value).empty()) Refuse(row + " no tiene el valor en bolívares.");
        const auto value = Bolivares(r.value);
        if (!value)
            Refuse(row + " tiene «" + r.value +
                   "» como valor, que no es un monto en bolívares (escríbalo como 43,00).");
        if (*value == 0) Refuse(row + " tiene valor cero; la unidad tributaria vale más que cero.");
        if (*value > kMaxUtValue)
            Refuse(row + " tiene un valor de más de " + FormatVenezuelan(kMaxUtValue) +
                   " bolívares, que no es el de ninguna Gaceta.");
        std::string offending;
        // The file keeps one value per line and its reading stops at the first null byte, so
        // either character would lose text on the next load.
        if (r.gaceta.find_first_of("\r\n") != std::string::npos || r.gaceta.find('\0') != std::string::npos)
            Refuse(row + " tiene un salto de línea en la Gaceta; debe ocupar una sola línea.");
        // Only tests that the text can be encoded; the row keeps its UTF-8 text.
        if (!Utf8ToCp1252(r.gaceta, &offending))
            Refuse(row + " tiene en la Gaceta el carácter «" + offending +
                   "», que el archivo de configuración no admite.");
        out.push_back({UtValue{*day, *value, std::string(Trim(r.gaceta))}, static_cast<int>(i + 1)});
    }
    std::stable_sort(out.begin(), out.end(), [](const CheckedRow& a, const CheckedRow& b) {
        return Before(a.value.from, b.value.from);
    });
    // After the sort equal days are neighbours, so comparing each row with the one before finds
    // every repetition.
    for (std::size_t i = 1; i < out.size(); ++i) {
        if (out[i].value.from == out[i - 1].value.from) {
            const int first = std::min(out[i].row, out[i - 1].row),
                      second = std::max(out[i].row, out[i - 1].row);
            Refuse("las filas " + std::to_string(first) + " y " + std::to_string(second) +
                   " rigen desde el mismo día, " + DayMonthYear(out[i].value.from) + ". Deje una sola.");
        }
    }
    return out;
}

}  // namespace

std::vector<UtRowText> GeneralSettings::ShownUtRows() const { return ut ? *ut : UtRowsOf(DefaultUtTable()); }

std::vector<UtRowText> UtRowsOf(const UtTable& table) {
    std::vector<UtRowText> rows;
    for (const UtValue& v : table)
        rows.push_back({DayMonthYear(v.from), FormatVenezuelan(v.value), v.gaceta});
    return rows;
}

std::vector<int> UtRowIndices(const SettingsList& list) {
    const std::string prefix = std::string(kGeneralPrefix) + "_ut";
    constexpr std::string_view kValue = "_valor";
    // The set puts the indices in ascending order and merges repeated ones, whatever the order of
    // the lines.
    std::set<int> indices;
    for (std::size_t i = 0; i < list.LineCount(); ++i) {
        const std::string_view line = list.Line(i);
        const std::size_t eq = line.find('=');
        // A line with an empty value does not count as a row.
        if (eq == std::string_view::npos || eq + 1 == line.size()) continue;
        const std::string_view key = line.substr(0, eq);
        // The length test comes first: it keeps the substr arithmetic from wrapping around and
        // demands at least one character between prefix and suffix.
        if (key.size() <= prefix.size() + kValue.size() ||
            !FoldsEqual(key.substr(0, prefix.size()), prefix) ||
            !FoldsEqual(key.substr(key.size() - kValue.size()), kValue))
            continue;
        const std::string_view digits = key.substr(prefix.size(), key.size() - prefix.size() - kValue.size());
        // Six digits at most keep stoi within int. For "generales_ut002_valor" the middle part is
        // "002", which gives 2.
        if (digits.size() > 6 || digits.find_first_not_of("0123456789") != std::string_view::npos) continue;
        indices.insert(std::stoi(std::string(digits)));
    }
    return {indices.begin(), indices.end()};
}

GeneralSettings ReadGeneralSettings(const SettingsList& list) {
    GeneralSettings settings;
    std::vector<UtRowText> rows;
    for (const int row : UtRowIndices(list)) {
        const auto value = ValueOf(list, UtRowKey(row, "valor"));
        const auto plain = ParseHundredths(*value);
        // A missing date or Gaceta becomes empty text, so the row still shows; a save of the table
        // then refuses the one without a date.
        rows.push_back({ValueOf(list, UtRowKey(row, "desde")).value_or(std::string()),
                        plain ? FormatVenezuelan(*plain) : *value,
                        ValueOf(list, UtRowKey(row, "gaceta")).value_or(std::string())});
    }
    // With no rows, ut stays unset instead of holding an empty table, which CheckedRows would
    // refuse on a save.
    if (!rows.empty()) settings.ut = std::move(rows);
    settings.sustraendo = ValueOf(list, SustraendoKey());
    return settings;
}

UtTable CheckedUtTable(const std::vector<UtRowText>& rows) {
    UtTable table;
    for (const CheckedRow& r : CheckedRows(rows)) table.push_back(r.value);
    return table;
}

std::vector<UtRowText> OrderedUtRows(const std::vector<UtRowText>& rows) {
    return UtRowsOf(CheckedUtTable(rows));
}

void AppendGeneralSettingsLines(SettingsList& list, const GeneralSettings& settings) {
    if (settings.ut) {
        const UtTable table = CheckedUtTable(*settings.ut);
        for (std::size_t i = 0; i < table.size(); ++i) {
            // Rows are renumbered from 0, which closes gaps: indices 0 and 5 in the file are saved
            // as 000 and 001, in date order.
            const int row = static_cast<int>(i);
            list.Append(UtRowKey(row, "desde") + "=" + DayMonthYear(table[i].from));
            list.Append(UtRowKey(row, "valor") + "=" + FormatPlain(table[i].value));
            list.Append(UtRowKey(row, "gaceta") + "=" + table[i].gaceta);
        }
    }
    // A value that is set but empty still writes its line, so it stays distinct from an absent
    // one.
    if (settings.sustraendo) list.Append(SustraendoKey() + "=" + *settings.sustraendo);
}
