#include "retenciones/Review.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fiscal/Decimal.h"
#include "tabla/WithholdingsTable.h"
#include "tests/TestFiles.h"

namespace {

const std::vector<std::string> kHeader = {"RifRetenido",        "NumeroFactura",  "NumeroControl",
                                          "FechaOperacion",     "CodigoConcepto", "MontoOperacion",
                                          "PorcentajeRetencion"};
// A row the portal takes for the period 11/2026.
const std::vector<std::string> kGoodRow = {"V114702834", "0000012345", "00001234", "15/11/2026",
                                           "002",        "1234.50",    "3"};

std::string Line(const std::vector<std::string>& cells) {
    std::string line;
    for (std::size_t i = 0; i < cells.size(); ++i) line += (i ? "\t" : "") + cells[i];
    return line + "\r\n";
}

WithholdingsTable TableOf(const std::vector<std::vector<std::string>>& rows) {
    std::string text;
    for (const auto& row : rows) text += Line(row);
    WithholdingsTable table;
    table.PasteText(text);
    return table;
}

Review ReviewOf(const WithholdingsTable& table) { return ReviewRelation(table, "J308554839", "2026", "11"); }

struct CellCase {
    int col;           // field in the file's order
    std::string text;  // put into the good row
    const char* kind;  // "", "error" or "aviso"
    std::optional<std::string> correction;
};

// Every value rule, each case one cell of an otherwise good row.
TEST(Review, EachCellRuleGivesItsKindAndCorrection) {
    const std::vector<CellCase> cases = {
        // RIF: check digits of the sheet's table, then the forms that keep the value.
        {0, "V114702834", "", {}},
        {0, "J308554839", "", {}},
        {0, "J300000010", "", {}},
        {0, "V114702833", "aviso", {}},
        {0, "J123456789", "aviso", {}},
        {0, "V123456789", "aviso", {}},
        {0, "J-30855483-9", "error", "J308554839"},
        {0, "v114702834", "error", "V114702834"},
        {0, "J 308.554.839", "error", "J308554839"},
        {0, "J30855483", "error", {}},
        {0, "X123456789", "error", {}},
        {1, "", "error", {}},
        // Invoice number.
        {1, "0", "", {}},
        {1, "A152365482", "", {}},
        {1, "FAC-001/22", "error", "FAC00122"},
        {1, "12345678901", "error", "2345678901"},
        {1, "Factura segunda línea", "error", {}},
        // Control number.
        {2, "00-001234", "error", "001234"},
        {2, "NA", "", {}},
        {2, "na", "error", "NA"},
        {2, "12345678", "", {}},
        {2, "123456789", "aviso", {}},
        {2, "Con \"comillas\"", "error", {}},
        // Date of the operation, in the period 11/2026.
        {3, "3/11/2026", "error", "03/11/2026"},
        {3, "2026-11-03", "error", "03/11/2026"},
        {3, "31/02/2026", "error", {}},
        {3, "15/11/26", "error", {}},
        {3, "15/10/2026", "aviso", {}},
        {3, "30/11/2026", "", {}},
        // Concept code.
        {4, "2", "error", "002"},
        {4, "002", "", {}},
        {4, "086", "", {}},
        {4, "087", "error", {}},
        {4, "000", "error", {}},
        {4, " 002", "error", "002"},
        {4, "ñandú", "error", {}},
        // Amount.
        {5, "1.234,50", "error", "1234.50"},
        {5, "1,234.50", "error", "1234.50"},
        {5, "1234,5", "error", "1234.5"},
        {5, "1.000.000,25", "error", "1000000.25"},
        {5, "1.234.567", "error", "1234567"},
        {5, "0,50", "error", "0.50"},
        {5, "1.234", "error", {}},  // thousands or three decimals: nobody can tell
        {5, "1,234", "error", {}},
        {5, "12.345", "error", {}},
        {5, "1.23.4", "error", {}},
        {5, "-5", "error", {}},
        {5, "1e3", "error", {}},
        {5, "1234.567", "error", {}},
        {5, "1234.5", "", {}},
        {5, " 1234.50 ", "", {}},  // spaces around a number pass
        {5, "0", "", {}},
        // Rate, with the code 002 (usual 3 %).
        {6, "3", "", {}},
        {6, "3.00", "", {}},
        {6, "0", "", {}},
        {6, "1,5", "error", "1.5"},
        {6, "3%", "error", "3"},
        {6, "3 %", "error", "3"},
        {6, "101", "error", {}},
        {6, "abc", "error", {}},
        {6, "15", "aviso", {}},
    };
    for (const CellCase& c : cases) {
        std::vector<std::string> row = kGoodRow;
        row[static_cast<std::size_t>(c.col)] = c.text;
        const WithholdingsTable table = TableOf({kHeader, row});
        const Review review = ReviewOf(table);
        const auto at = review.FindingAtCell(c.col, 1);
        SCOPED_TRACE(kHeader[static_cast<std::size_t>(c.col)] + " «" + c.text + "»");
        if (!*c.kind) {
            EXPECT_FALSE(at) << review.Describe(table, *at).message;
            EXPECT_EQ(review.Count(), 0u);
            continue;
        }
        ASSERT_TRUE(at);
        EXPECT_EQ(review.Count(), 1u);
        const FindingText f = review.Describe(table, *at);
        EXPECT_EQ(f.kind == FindingKind::kError ? "error" : "aviso", std::string(c.kind)) << f.message;
        EXPECT_EQ(f.correction, c.correction) << f.message;
        EXPECT_EQ(f.row, 2);
        EXPECT_EQ(f.column, kHeader[static_cast<std::size_t>(c.col)]);
        EXPECT_EQ(f.value, c.text);
        EXPECT_FALSE(f.message.empty());
        EXPECT_EQ(f.message.find('\n'), std::string::npos);
    }
}

TEST(Review, MessagesNameWhatToCheck) {
    std::vector<std::string> row = kGoodRow;
    row[0] = "V114702833";
    row[6] = "15";
    const WithholdingsTable table = TableOf({kHeader, row, kGoodRow, kGoodRow});
    const Review review = ReviewOf(table);
    ASSERT_EQ(review.Count(), 3u);
    EXPECT_EQ(review.Describe(table, 0).message,
              "El último dígito del RIF no es el verificador que corresponde (4): revise que esté bien "
              "copiado.");
    EXPECT_EQ(review.Describe(table, 1).message,
              "El 15 % no es lo usual para el concepto 002 (honorarios profesionales no mercantiles): 3 %.");
    const FindingText repeated = review.Describe(table, 2);
    EXPECT_EQ(repeated.message, "Esta fila repite la fila 3.");
    EXPECT_EQ(repeated.row, 4);
    EXPECT_EQ(repeated.kind, FindingKind::kAviso);
    // A repeated row tints each of its cells.
    EXPECT_EQ(review.FindingAtCell(5, 3), 2u);
    EXPECT_FALSE(review.FindingAtCell(5, 2));
    // A date outside the month names the period in words.
    std::vector<std::string> october = kGoodRow;
    october[3] = "15/10/2026";
    const WithholdingsTable late = TableOf({kHeader, october});
    const Review late_review = ReviewOf(late);
    ASSERT_EQ(late_review.Count(), 1u);
    EXPECT_EQ(late_review.Describe(late, 0).message,
              "La fecha cae fuera del período declarado (Noviembre 2026).");
}

TEST(Review, HeadersAreMatchedByNameInAnyOrder) {
    struct HeaderCase {
        std::vector<std::string> header;
        std::vector<std::string> expected;  // "fila columna: tipo [→ corrección]" per finding
    };
    const std::vector<std::string> reordered = {"NumeroFactura",      "RifRetenido",    "NumeroControl",
                                                "FechaOperacion",     "CodigoConcepto", "MontoOperacion",
                                                "PorcentajeRetencion"};
    const std::vector<HeaderCase> cases = {
        {kHeader, {}},
        {reordered,
         {"1 RifRetenido: error → RifRetenido, NumeroFactura, NumeroControl, FechaOperacion, CodigoConcepto, "
          "MontoOperacion, PorcentajeRetencion"}},
        {{"RifRetendio", "NumeroFactura", "NumeroControl", "FechaOperacion", "CodigoConcepto",
          "MontoOperacion", "PorcentajeRetencion"},
         {"1 RifRetendio: error → RifRetenido", "1 RifRetenido: error"}},
        {{"rifretenido", "NumeroFactura", "NumeroControl", "FechaOperacion", "CodigoConcepto",
          "MontoOperacion", "PorcentajeRetencion"},
         {"1 rifretenido: error → RifRetenido", "1 RifRetenido: error"}},
        {{"Banana", "NumeroFactura", "NumeroControl", "FechaOperacion", "CodigoConcepto", "MontoOperacion",
          "PorcentajeRetencion"},
         {"1 Banana: error", "1 RifRetenido: error"}},
        // The 2009 layout, without the date: the portal wants all seven.
        {{"RifRetenido", "NumeroFactura", "NumeroControl", "CodigoConcepto", "MontoOperacion",
          "PorcentajeRetencion"},
         {"1 FechaOperacion: error"}},
        // A second MontoOperacion is refused, and not taken for the near name already present.
        {{"RifRetenido", "NumeroFactura", "NumeroControl", "FechaOperacion", "CodigoConcepto",
          "MontoOperacion", "PorcentajeRetencion", "MontoOperacion"},
         {"1 MontoOperacion: error"}},
        {{"RifRetenido", "NumeroFactura", "NumeroControl", "FechaOperacion", "CodigoConcepto",
          "MontoOperacion", "PorcentajeRetencion", "MontoOperacione"},
         {"1 MontoOperacione: error"}},
        // The certificates' own columns are known, anywhere, and change nothing of the order.
        {{"NombreRetenido", "RifRetenido", "NumeroFactura", "NumeroControl", "FechaOperacion",
          "CodigoConcepto", "MontoOperacion", "DireccionRetenido", "PorcentajeRetencion"},
         {}},
        {{"RifRetenido", "NumeroFactura", "NumeroControl", "FechaOperacion", "CodigoConcepto",
          "MontoOperacion", "PorcentajeRetencion", "NombreRetenid"},
         {"1 NombreRetenid: error"}},
    };
    for (const HeaderCase& c : cases) {
        // The good row, its cells placed under the same names.
        std::vector<std::string> row;
        for (const std::string& name : c.header) {
            const auto known = std::find(kHeader.begin(), kHeader.end(), name);
            row.push_back(
                known == kHeader.end() ? "x" : kGoodRow[static_cast<std::size_t>(known - kHeader.begin())]);
        }
        const WithholdingsTable table = TableOf({c.header, row});
        const Review review = ReviewOf(table);
        std::vector<std::string> found;
        for (std::size_t i = 0; i < review.Count(); ++i) {
            const FindingText f = review.Describe(table, i);
            found.push_back(std::to_string(f.row) + " " + f.column + ": " +
                            (f.kind == FindingKind::kError ? "error" : "aviso") +
                            (f.correction ? " → " + *f.correction : ""));
        }
        EXPECT_EQ(found, c.expected) << c.header[0];
    }
}

TEST(Review, RelationTextsAndAnEmptyTable) {
    const WithholdingsTable good = TableOf({kHeader, kGoodRow});
    struct TextCase {
        const char* rif;
        const char* year;
        const char* month;
        const char* column;
        const char* kind;
        std::optional<std::string> correction;
    };
    const std::vector<TextCase> cases = {
        // No company chosen, or one without a RIF: the portal takes no relation without its agent.
        {"", "2026", "11", "RifAgente", "error", {}},
        {"J-30855483-9", "2026", "11", "RifAgente", "error", "J308554839"},
        {"J308554838", "2026", "11", "RifAgente", "aviso", {}},
        {"J308554839", "2026", "3", "Periodo", "error", "202603"},
        {"J308554839", "2024", "5", "Periodo", "error", "202405"},
        {"J308554839", "2024", "13", "Periodo", "error", {}},
        {"J308554839", "24", "05", "Periodo", "error", {}},
        {"J308554839", "2026", "", "Periodo", "error", {}},
    };
    for (const TextCase& c : cases) {
        const Review review = ReviewRelation(good, c.rif, c.year, c.month);
        SCOPED_TRACE(std::string(c.rif) + " " + c.year + c.month);
        // A date in the good row may fall outside a changed period; only the texts' finding counts here.
        ASSERT_GE(review.Count(), 1u);
        const FindingText f = review.Describe(good, 0);
        EXPECT_EQ(f.row, 0);
        EXPECT_EQ(f.column, c.column);
        EXPECT_EQ(f.kind == FindingKind::kError ? "error" : "aviso", std::string(c.kind));
        EXPECT_EQ(f.correction, c.correction);
    }

    for (const WithholdingsTable& empty : {WithholdingsTable(), TableOf({kHeader})}) {
        const Review review = ReviewOf(empty);
        ASSERT_EQ(review.Count(), 1u);
        // The portal refuses a relation without any withholding.
        EXPECT_EQ(review.KindAt(0), FindingKind::kError);
        EXPECT_EQ(review.Describe(empty, 0).message,
                  "No hay filas de datos: el archivo no tendría ninguna retención.");
        EXPECT_EQ(review.StatusLine(), "0 retenciones · Monto: 0,00 · Retención: 0,00 · 1 error · 0 avisos");
    }
}

TEST(Review, TotalsAreExactToTheCentFromTheCorrectedValues) {
    int invoice = 0;
    auto row = [&invoice](const char* amount, const char* rate) {
        std::vector<std::string> r = kGoodRow;
        r[1] = std::to_string(++invoice);  // no two rows alike
        r[5] = amount;
        r[6] = rate;
        return r;
    };
    // 0.10 ten times: binary floating point would not give 1.00 exactly.
    std::vector<std::vector<std::string>> rows = {kHeader};
    for (int i = 0; i < 10; ++i) rows.push_back(row("0.10", "3"));
    rows.push_back(row("1.234,50", "3"));        // read as 1234.50; 37.035 rounds up to 37.04
    rows.push_back(row("1.000.000,25", "1,5"));  // 1000000.25 at 1.5 %: 15000.00375 gives 15000.00
    rows.push_back(row("1.234", "3"));           // ambiguous: counted apart
    rows.push_back(row("100", "abc"));           // no rate: counted apart
    const WithholdingsTable table = TableOf(rows);
    const Review review = ReviewOf(table);
    const Totals& t = review.Sums();
    EXPECT_EQ(t.withholdings, 14);
    EXPECT_EQ(t.unreadable, 2);
    EXPECT_EQ(FormatPlain(t.amount), "1001235.75");
    EXPECT_EQ(FormatPlain(t.withheld), "15037.04");  // 0.003 rounds to 0.00 in each of the ten
    EXPECT_EQ(review.StatusLine(),
              "14 retenciones · Monto: 1.001.235,75 · Retención: 15.037,04 · 2 filas sin montos legibles · "
              "5 errores · 0 avisos");
}

TEST(Decimal, ParsesFormatsAndRoundsExactly) {
    const std::vector<std::pair<const char*, std::optional<long long>>> parsed = {
        {"0", 0},    {"1234.50", 123450}, {"1234.5", 123450}, {" 7 ", 700}, {"007.01", 701}, {"1.", {}},
        {".5", {}},  {"1.234", {}},       {"-1", {}},         {"1e3", {}},  {"1,5", {}},     {"", {}},
        {"1 2", {}}, {"+1", {}},
    };
    for (const auto& [text, value] : parsed) {
        const auto got = ParseHundredths(text);
        EXPECT_EQ(got.has_value(), value.has_value()) << text;
        if (got && value) {
            EXPECT_EQ(static_cast<long long>(*got), *value) << text;
        }
    }
    EXPECT_FALSE(ParseHundredths(std::string(31, '9')));
    const Hundredths huge = *ParseHundredths(std::string(30, '9') + ".99");
    EXPECT_EQ(FormatPlain(huge), std::string(30, '9') + ".99");

    const std::vector<std::pair<long long, const char*>> shown = {
        {0, "0,00"}, {5, "0,05"}, {123450, "1.234,50"}, {123456789, "1.234.567,89"}, {100000, "1.000,00"}};
    for (const auto& [value, text] : shown) EXPECT_EQ(FormatVenezuelan(value), text) << value;

    // Half a cent goes up; anything below stays down.
    EXPECT_EQ(static_cast<long long>(PercentOf(123450, 300)), 3704);  // 37.035
    EXPECT_EQ(static_cast<long long>(PercentOf(123449, 300)), 3703);  // 37.0347
    EXPECT_EQ(static_cast<long long>(PercentOf(100000025, 150)), 1500000);
    EXPECT_EQ(static_cast<long long>(PercentOf(1000, 495)), 50);  // 10.00 at 4.95 % = 0.495
}

// Columns out of the schema's order are moved, each value staying in its row under its own name;
// columns the schema does not know go after the seven, in the order they had.
TEST(Review, ColumnsOutOfOrderAreMovedKeepingEveryValue) {
    WithholdingsTable table = TableOf({
        {"MontoOperacion", "Notas", "RifRetenido", "NumeroFactura", "NumeroControl", "FechaOperacion",
         "CodigoConcepto", "PorcentajeRetencion", "Lote"},
        {"1234.50", "uno", "V114702834", "0000012345", "00001234", "15/11/2026", "002", "3", "A"},
        {"10", "", "J308554839", "77", "NA", "16/11/2026", "004", "5"},
    });
    RelationTexts texts{"J308554839", "2026", "11"};
    const Review before = ReviewRelation(table, texts.rif, texts.year, texts.month);
    ApplyCorrections(before, table, texts);
    const std::vector<std::vector<std::string>> expected = {
        {"RifRetenido", "NumeroFactura", "NumeroControl", "FechaOperacion", "CodigoConcepto",
         "MontoOperacion", "PorcentajeRetencion", "Notas", "Lote"},
        {"V114702834", "0000012345", "00001234", "15/11/2026", "002", "1234.50", "3", "uno", "A"},
        {"J308554839", "77", "NA", "16/11/2026", "004", "10", "5", "", ""},
    };
    ASSERT_EQ(table.RowCount(), 3);
    ASSERT_EQ(table.ColCount(), 9);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 9; ++c)
            EXPECT_EQ(table.Cell(c, r), expected[r][c]) << "row " << r << ", column " << c;
    // What remains is the two columns the portal does not know, each an error with no correction.
    const Review after = ReviewRelation(table, texts.rif, texts.year, texts.month);
    ASSERT_EQ(after.Count(), 2u);
    for (std::size_t i = 0; i < after.Count(); ++i) {
        EXPECT_EQ(after.Describe(table, i).code, FindingCode::kUnknownHeader);
        EXPECT_EQ(after.KindAt(i), FindingKind::kError);
    }
}

// Corrections written by hand: each stands for the finding's own, gives one where none was offered,
// and an emptied one leaves the value as it was.
TEST(Review, CorrectionsTypedByHandAreAppliedWithTheOthers) {
    WithholdingsTable table = TableOf({
        kHeader,
        {"v114702834", "FAC-1", "00001234", "15/11/2026", "2", "1.234,50", "3"},
        {"V114702834", "Factura ñ", "00001234", "15/11/2026", "002", "10", "3"},
    });
    RelationTexts texts{"J308554839", "2026", "11"};
    const Review review = ReviewRelation(table, texts.rif, texts.year, texts.month);
    // Finding by finding (row, column), in the review's order.
    std::map<std::string, std::size_t> at;
    for (std::size_t i = 0; i < review.Count(); ++i) {
        const FindingText f = review.Describe(table, i);
        at[std::to_string(f.row) + " " + f.column] = i;
    }
    ASSERT_EQ(at.size(), 5u);  // the RIF, the two invoices, the code, the amount
    ASSERT_FALSE(review.Describe(table, at.at("3 NumeroFactura")).correction);
    const std::map<std::size_t, std::string> typed = {
        {at.at("2 NumeroFactura"), "FAC0001"},  // instead of the offered FAC1
        {at.at("3 NumeroFactura"), "F2"},       // none was offered
        {at.at("2 MontoOperacion"), ""},        // emptied: left as it was
    };
    EXPECT_EQ(ApplyCorrections(review, table, texts, typed), 4u);
    EXPECT_EQ(table.Cell(0, 1), "V114702834");  // offered, untouched by hand
    EXPECT_EQ(table.Cell(1, 1), "FAC0001");
    EXPECT_EQ(table.Cell(1, 2), "F2");
    EXPECT_EQ(table.Cell(4, 1), "002");
    EXPECT_EQ(table.Cell(5, 1), "1.234,50");

    // The period written by hand is AAAAMM whole.
    const WithholdingsTable good = TableOf({kHeader, kGoodRow});
    WithholdingsTable same = good;
    RelationTexts period{"J308554839", "2026", "13"};
    const Review bad_month = ReviewRelation(same, period.rif, period.year, period.month);
    ASSERT_EQ(bad_month.Describe(same, 0).column, "Periodo");
    ApplyCorrections(bad_month, same, period, {{0, "202611"}});
    EXPECT_EQ(period.year, "2026");
    EXPECT_EQ(period.month, "11");
}

TEST(Review, ApplyingTheCorrectionsLeavesOnlyWhatHasNone) {
    // The sample as LibreOffice Calc copies it in a Spanish locale, with CR LF line ends.
    std::string text;
    for (char c : ReadFixture("clipboard_calc_es_VE.txt")) {
        if (c == '\n') text += '\r';
        text += c;
    }
    WithholdingsTable table;
    table.PasteText(text);
    ASSERT_EQ(table.RowCount(), 5);
    RelationTexts texts{"J-30855483-9", "2026", "11"};
    const Review before = ReviewRelation(table, texts.rif, texts.year, texts.month);
    std::size_t correctable = 0;
    for (std::size_t i = 0; i < before.Count(); ++i)
        correctable += before.Describe(table, i).correction ? 1 : 0;
    ASSERT_GT(correctable, 0u);

    EXPECT_EQ(ApplyCorrections(before, table, texts), correctable);
    EXPECT_EQ(texts.rif, "J308554839");
    EXPECT_EQ(table.Cell(5, 1), "1234.50");
    EXPECT_EQ(table.Cell(5, 2), "1000000.25");
    EXPECT_EQ(table.Cell(6, 2), "1.5");
    EXPECT_EQ(table.Cell(5, 3), "0.50");
    EXPECT_EQ(table.Cell(2, 1), "001234");
    EXPECT_EQ(table.Cell(1, 3), "AB");
    // Cells without a correction keep their text.
    EXPECT_EQ(table.Cell(1, 2), "Factura segunda línea");
    EXPECT_EQ(table.Cell(4, 3), "ñandú");
    EXPECT_EQ(table.Cell(0, 0), "RifRetenido");
    EXPECT_EQ(table.ColCount(), 7);
    EXPECT_EQ(table.RowCount(), 5);

    const Review after = ReviewRelation(table, texts.rif, texts.year, texts.month);
    std::vector<std::string> left;
    for (std::size_t i = 0; i < after.Count(); ++i) {
        const FindingText f = after.Describe(table, i);
        EXPECT_FALSE(f.correction) << f.column << " " << f.value;
        left.push_back(std::to_string(f.row) + " " + f.column);
    }
    // The invoice with blanks and accents, the quoted control number, the empty control number, the
    // code that is a word, and the rates unusual for 002 once read.
    EXPECT_EQ(left, (std::vector<std::string>{"2 RifRetenido", "3 RifRetenido", "3 NumeroFactura",
                                              "3 NumeroControl", "3 PorcentajeRetencion", "4 RifRetenido",
                                              "4 NumeroControl", "4 CodigoConcepto", "5 RifRetenido"}));
}

}  // namespace
