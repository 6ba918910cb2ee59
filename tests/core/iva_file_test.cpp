/*
 * Runs withholdings tables through WriteIvaFile into a string sink and compares what comes out,
 * either as a whole file or field by field. Most cases start from the one good line, change a cell
 * with With, and read the result back through FileOf and FieldsOf, so a failure points at the
 * changed cell. Refusals are checked together with an empty sink, because a table must be accepted
 * before its first byte is written. The last tests cover what surrounds the writer: field text,
 * dates, the file's name and the fortnight proposed for a given day.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fiscal/Fortnight.h"
#include "iva/CertificateNumbers.h"
#include "iva/IvaFile.h"
#include "tests/IvaSheet.h"
#include "tests/TestFiles.h"
#include "tests/UserErrors.h"

namespace {

using iva_sheet::Cells;
using iva_sheet::kGood;
using iva_sheet::kHeader;

const IvaTexts kNovemberSecond{"J308554839", "2026", "11", 2};

// Without numbers the rows' own certificate numbers are written; with them, the vector is indexed
// by table row, the header's row 0 included.
std::string FileOf(const WithholdingsTable& table, const IvaTexts& texts = kNovemberSecond,
                   const std::vector<std::string>* numbers = nullptr) {
    StringSink sink;
    WriteIvaFile(table, texts, sink, numbers);
    return sink.text;
}

// The fields of the file's only line.
std::vector<std::string> FieldsOf(const std::string& file) {
    // ASSERT_TRUE cannot stand here, since it returns without a value; a wrong ending is reported
    // and the splitting goes on.
    EXPECT_TRUE(file.ends_with("\r\n")) << file;
    // Starting from one field and adding one at each TAB keeps empty fields: 15 TABs give 16
    // fields.
    std::vector<std::string> fields(1);
    for (char c : file.substr(0, file.size() - 2)) {
        if (c == '\t') {
            fields.emplace_back();
        } else {
            fields.back().push_back(c);
        }
    }
    return fields;
}

// The good line with one cell changed.
Cells With(std::size_t column, std::string text) {
    // Works on a copy, so the shared good line stays as it is for the next case.
    Cells row = kGood;
    row[column] = std::move(text);
    return row;
}

TEST(IvaFile, SheetInAnyColumnOrderGivesTheFortnightsBytes) {
    // Multi-rate invoice, credit and debit notes, both date forms, amounts without decimals, the
    // withheld IVA computed, empty exempt and file number.
    WithholdingsTable table;
    table.PasteText(ReadFixture("iva_quincena.txt"));
    EXPECT_EQ(FileOf(table), ReadFixture("iva_quincena_J308554839_202611_Q2.txt"));
}

TEST(IvaFile, EachValueInTheFilesForm) {
    // The column counts in kHeader's order and the field in the file's, and the two differ: the
    // base is column 7 of the sheet and field 9 of the file.
    struct Case {
        std::size_t column;
        std::string cell;
        std::size_t field;  // of the 16, from 0
        std::string written;
    };
    // A cell in no form the writer knows passes through unchanged, as 1.276,00 does. The empty
    // withheld cell becomes 1100 × 16 % × 75 % = 132.00. The no-break space has a literal of its
    // own because the digits after it would otherwise be read as part of the hex escape.
    const std::vector<Case> cases = {
        {0, "20/11/2026", 2, "2026-11-20"},
        {0, "2026-11-20", 2, "2026-11-20"},
        {0, "1/11/2026", 2, "1/11/2026"},  // not the file's form: written as it is, the review says so
        {6, "1276", 8, "1276.00"},
        {6, "1276.5", 8, "1276.50"},
        {6, "0.05", 8, "0.05"},
        {6, "1.276,00", 8, "1.276,00"},
        {7, "1100", 9, "1100.00"},
        {11, "132", 10, "132.00"},
        {11, "", 10, "132.00"},  // an empty cell is computed, as a missing column is
        {12, "", 11, "0"},
        {12, "A-1000", 11, "A-1000"},
        {8, "", 13, "0.00"},
        {8, "12.5", 13, "12.50"},
        {9, "16", 14, "16.00"},
        {9, "8", 14, "8.00"},
        {14, "", 15, "0"},
        {14, "EXP-2026-1", 15, "EXP-2026-1"},
        // Text fields: ASCII only, no TAB, CR or LF; blanks at the ends dropped.
        {4, "Nº 1001", 6, "No 1001"},
        {4, "Fact\x01ura\x7F", 6, "Factura"},  // (TAB, CR and LF cannot reach a pasted cell)
        {4, "A\xC3\xB1o\xE2\x82\xAC", 6, "Ano?"},
        {5,
         "\xC2\xA0"
         "00-01",
         7, "00-01"},
        {2, "v114702834", 5, "v114702834"},
        {1, "1", 4, "1"},
    };
    for (const Case& c : cases) {
        const auto fields = FieldsOf(FileOf(iva_sheet::Table({kHeader, With(c.column, c.cell)})));
        // Stops the test on a wrong count, because the next line indexes the fields without a
        // check.
        ASSERT_EQ(fields.size(), 16u) << c.cell;
        EXPECT_EQ(fields[c.field], c.written) << "cell " << kHeader[c.column] << " «" << c.cell << "»";
    }
    // The fixed fields.
    const auto fields = FieldsOf(FileOf(iva_sheet::Table({kHeader, kGood})));
    EXPECT_EQ(fields[0], "J308554839");
    EXPECT_EQ(fields[1], "202611");
    EXPECT_EQ(fields[3], "C");
}

TEST(IvaFile, TheWithheldIvaIsComputedWhenTheColumnIsMissing) {
    struct Case {
        std::string base, rate, percent, withheld;
    };
    // The last case, traced: 12.50 × 31 % is 3.875, and 75 % of that is 2.90625, written as 2.91.
    const std::vector<Case> cases = {
        {"1100", "16", "75", "132.00"},  {"1100", "16", "100", "176.00"},
        {"33.33", "16", "75", "4.00"},    // 3.9996
        {"100.03", "16", "75", "12.00"},  // 12.0036
        {"0.07", "16", "75", "0.01"},     // 0.0084: rounded once, not after the IVA's 0.01
        {"10", "8", "75", "0.60"},       {"12.50", "31", "75", "2.91"},  // 2.90625
    };
    Cells header = kHeader;
    header.erase(header.begin() + 11);
    for (const Case& c : cases) {
        Cells row = kGood;
        // The cell goes together with its header, or the later cells would sit under the wrong
        // names. Columns 7, 9 and 10 come before the gap, so their indexes still hold.
        row.erase(row.begin() + 11);
        row[7] = c.base;
        row[9] = c.rate;
        row[10] = c.percent;
        const auto fields = FieldsOf(FileOf(iva_sheet::Table({header, row})));
        EXPECT_EQ(fields[10], c.withheld) << c.base << " × " << c.rate << " % × " << c.percent << " %";
    }
}

TEST(IvaFile, AnEmptyFortnightGivesTheLineWithoutWithholdings) {
    // The line still names the agent and the period; the other fourteen fields are 0.
    const std::string expected = "J308554839\t202611\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\r\n";
    EXPECT_EQ(FileOf(WithholdingsTable()), expected);
    EXPECT_EQ(FileOf(iva_sheet::Table({kHeader})), expected);  // a header alone is no line either
    EXPECT_EQ(FieldsOf(expected).size(), 16u);
}

TEST(IvaFile, MissingColumnsAndNumbersAreRefusedBeforeAnyByte) {
    // Column 11 is not in the list because it can be computed, and 13 is checked by row further
    // down. Column 8 is in it: an empty exempt cell counts as 0.00, but its column must be there.
    for (std::size_t column : {0, 1, 2, 4, 5, 6, 7, 8, 9, 10}) {
        Cells header = kHeader, row = kGood;
        header.erase(header.begin() + static_cast<std::ptrdiff_t>(column));
        row.erase(row.begin() + static_cast<std::ptrdiff_t>(column));
        StringSink sink;
        EXPECT_TRUE(ThrowsUserError(
            [&] {
                WriteIvaFile(iva_sheet::Table({header, row}), kNovemberSecond, sink);
            },
            {"Falta la columna", kHeader[column]}));
        EXPECT_EQ(sink.text, "");
    }
    // A row without a certificate number, and none assigned.
    StringSink sink;
    // Messages count rows from 1 with the header first, so the second line of data is «fila 3».
    const WithholdingsTable table = iva_sheet::Table({kHeader, kGood, With(13, "")});
    EXPECT_TRUE(
        ThrowsUserError([&] { WriteIvaFile(table, kNovemberSecond, sink); }, {"fila 3", "comprobante"}));
    EXPECT_EQ(sink.text, "");
    // The way to make them named as the user has it where the message shows: no option in a window.
    const struct {
        // The message must carry this phrase in parentheses and must not show a trace of the other
        // way.
        const char* make_them;
        const char* not_there;
    } kWays[] = {{"con «Comprobantes…» en esta ventana", "--"}, {"con --comprobantes", "Comprobantes…"}};
    for (const auto& way : kWays) {
        const std::string error = ErrorOf([&] {
            // The cell with a lone blank counts as having no number, just like the empty one; the
            // good line between them is not named.
            RequireCertificateNumbers(iva_sheet::Table({kHeader, With(13, ""), kGood, With(13, " ")}),
                                      way.make_them);
        });
        EXPECT_NE(error.find("las filas 2 y 4"), std::string::npos) << error;
        EXPECT_NE(error.find("NumeroComprobante"), std::string::npos) << error;
        EXPECT_NE(error.find(std::string("(") + way.make_them + ")"), std::string::npos) << error;
        EXPECT_EQ(error.find(way.not_there), std::string::npos) << error;
    }
    // With a number given to the row (the certificates'), it gets that one and the others keep theirs.
    const std::vector<std::string> numbers = {"", "", "20261100000042"};
    const std::string file = FileOf(table, kNovemberSecond, &numbers);
    EXPECT_NE(file.find("\t20261100000001\t"), std::string::npos);
    EXPECT_NE(file.find("\t20261100000042\t"), std::string::npos);
}

TEST(IvaFile, FieldTextKeepsToAscii) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"ABC-123", "ABC-123"},
        {"  ABC  ", "ABC"},
        {"A\tB\rC\nD", "ABCD"},
        {"Ñandú", "Nandu"},
        {"ÁÉÍÓÚáéíóúüÜ", "AEIOUaeiouuU"},
        {"N° 5", "N? 5"},
        {"nº 5", "no 5"},
        {"\xFF", "?"},  // not UTF-8
        {"", ""},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(FieldText(text), expected) << text;
        // A text is field text exactly when FieldText would change nothing in it, so blanks at the
        // ends are enough to fail it.
        EXPECT_EQ(IsFieldText(text), text == expected) << text;
    }
}

TEST(IvaFile, DatesAndNames) {
    // Both forms need two-digit days and months and a day that exists: 29 February passes in 2028,
    // a leap year, and not in 2026.
    const std::vector<std::pair<std::string, std::optional<std::string>>> dates = {
        {"05/11/2026", "2026-11-05"}, {"2026-11-05", "2026-11-05"}, {"29/02/2028", "2028-02-29"},
        {"29/02/2026", std::nullopt}, {"5/11/2026", std::nullopt},  {"2026/11/05", std::nullopt},
        {"05-11-2026", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& [text, expected] : dates) EXPECT_EQ(FileDate(text), expected) << text;

    EXPECT_EQ(IvaFileName({"J308554839", "2026", "11", 2}), "RETENCIONES_IVA_J308554839_202611_Q2.TXT");
    EXPECT_EQ(IvaFileName({"J-30855483-9", "2026", "3", 1}), "RETENCIONES_IVA_J308554839_202603_Q1.TXT");
    // Characters other than letters and digits are dropped from the RIF, so a typed path cannot
    // lead the name into another folder.
    EXPECT_EQ(IvaFileName({"J/../x", "2026", "03", 1}), "RETENCIONES_IVA_Jx_202603_Q1.TXT");
}

TEST(Fortnight, ProposedIsTheLastOneEnded) {
    struct Case {
        CalendarDate today;
        Fortnight proposed;
        int last_day;
    };
    // A fortnight counts as ended from the day after its last: on 15 March the proposal is still
    // February's second half, on the 16th it is March's first. Early January goes back to December
    // of the year before.
    const std::vector<Case> cases = {
        {{2026, 3, 16}, {2026, 3, 1}, 15}, {{2026, 3, 31}, {2026, 3, 1}, 15},
        {{2026, 3, 15}, {2026, 2, 2}, 28}, {{2026, 3, 1}, {2026, 2, 2}, 28},
        {{2028, 3, 10}, {2028, 2, 2}, 29}, {{2027, 1, 5}, {2026, 12, 2}, 31},
        {{2026, 5, 1}, {2026, 4, 2}, 30},
    };
    for (const Case& c : cases) {
        const Fortnight f = ProposeFortnight(c.today);
        EXPECT_EQ(f, c.proposed) << c.today.year << "-" << c.today.month << "-" << c.today.day;
        EXPECT_EQ(f.LastDay(), c.last_day);
    }
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ((Fortnight{2026, 3, 1}.Periodo()), "202603");
    EXPECT_EQ((FortnightOf({"J1", "2026", "3", 2})), (Fortnight{2026, 3, 2}));
    for (const IvaTexts& bad : std::vector<IvaTexts>{{"", "26", "03", 1},
                                                     {"", "2026", "13", 1},
                                                     {"", "2026", "00", 1},
                                                     {"", "2026", "03", 3},
                                                     {"", "2026", "x", 1}})
        EXPECT_FALSE(FortnightOf(bad)) << bad.year << bad.month << " Q" << bad.half;
}

}  // namespace
