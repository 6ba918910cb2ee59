#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "iva/IvaReview.h"
#include "tests/IvaSheet.h"
#include "tests/TestFiles.h"

namespace {

using iva_sheet::Cells;
using iva_sheet::kGood;
using iva_sheet::kHeader;
using iva_sheet::Table;

const IvaTexts kNovemberSecond{"J308554839", "2026", "11", 2};

Cells With(Cells row, std::size_t column, std::string text) {
    row[column] = std::move(text);
    return row;
}

// The kind of the finding on a cell ("" for none), and its correction.
struct Seen {
    std::string kind;
    std::optional<std::string> correction;
    std::string message;
};
Seen SeenAt(const WithholdingsTable& table, const IvaReview& review, int col, int row) {
    const auto at = review.FindingAtCell(col, row);
    if (!at) return {};
    const FindingText f = review.Describe(table, *at);
    return {f.kind == FindingKind::kError ? "error" : "aviso", f.correction, f.message};
}

TEST(IvaReview, TheGoodLineHasNoFinding) {
    const WithholdingsTable table = Table({kHeader, kGood});
    const IvaReview review = ReviewIva(table, kNovemberSecond);
    EXPECT_EQ(review.Count(), 0u) << (review.Count() ? review.Describe(table, 0).message : "");
    EXPECT_EQ(review.StatusLine(),
              "1 línea · Base imponible: 1.100,00 · IVA retenido: 132,00 · sin errores ni avisos");
    // The fixture the file's bytes are checked against is clean too.
    WithholdingsTable sheet;
    sheet.PasteText(ReadFixture("iva_quincena.txt"));
    const IvaReview fixture = ReviewIva(sheet, kNovemberSecond);
    EXPECT_EQ(fixture.Count(), 0u) << (fixture.Count() ? fixture.Describe(sheet, 0).message : "");
}

struct CellCase {
    std::size_t column;  // of kHeader
    std::string text;
    const char* kind;  // "", "error" or "aviso"
    std::optional<std::string> correction;
};

// Each rule on one cell of the good line.
TEST(IvaReview, EachCellRuleGivesItsKindAndCorrection) {
    const std::vector<CellCase> cases = {
        // Dates: either form; after the fortnight's end refused, before its period allowed.
        {0, "2026-11-20", "", {}},
        {0, "30/11/2026", "", {}},
        {0, "01/12/2026", "error", {}},
        {0, "15/10/2026", "", {}},
        {0, "16/11/2026", "", {}},
        {0, "20/11/26", "error", {}},
        {0, "1/11/2026", "error", "2026-11-01"},
        {0, "2026-11-1", "error", "2026-11-01"},
        {0, "31/11/2026", "error", {}},
        {0, "", "error", {}},
        // Document type.
        {1, "02", "", {}},  // with its affected document below
        {1, "1", "error", "01"},
        {1, "04", "error", {}},
        {1, "FA", "error", {}},
        // The supplier's RIF.
        {2, "J-30000001-0", "error", "J300000010"},
        {2, "v114702834", "error", "V114702834"},
        {2, "V114702833", "aviso", {}},
        {2, "V11470283", "error", {}},
        {2, "", "error", {}},
        // Text fields: ASCII, at most 20 characters.
        {4, "A-1001/B", "", {}},
        {4, "Nº1001", "error", "No1001"},
        {4, "123456789012345678901", "error", {}},
        {4, "", "error", {}},
        {5, "00-012345", "", {}},
        {5, "00 012345", "error", "00012345"},
        {5, "00/012345", "error", {}},
        {5, "", "error", {}},
        {14, "EXP-1", "", {}},
        {14, "Expediente ñ", "error", "Expediente n"},
        // Amounts: point and two decimals, no sign.
        {7, "1100", "", {}},
        {7, "1.100,00", "error", "1100.00"},
        {7, "1.100", "error", {}},
        {7, "1100.001", "error", {}},
        {7, "-1100", "error", {}},  // an invoice: no correction, the sign says something is wrong
        {7, "", "error", {}},
        {8, "", "", {}},  // exempt: empty is 0
        {8, "0,00", "error", "0.00"},
        // Rates.
        {9, "8", "", {}},  // a rate in force; the total and the withheld amount disagree, on their cells
        {9, "16,00", "error", "16.00"},
        {9, "16%", "error", "16"},
        {9, "12", "aviso", {}},
        {9, "116", "error", {}},
        {10, "100", "error", "176.00"},  // the percentage is fine; the withheld amount is not (on its cell)
        {10, "50", "error", {}},
        {10, "75 %", "error", "75"},
        // The withheld IVA: the portal's own refusal, corrected to the computed amount.
        {11, "131.99", "error", "132.00"},
        {11, "", "", {}},  // computed
        // Certificate numbers.
        {13, "", "", {}},  // assigned when the file is made
        {13, "2026-11-00000001", "error", "20261100000001"},
        {13, "2026110000001", "error", {}},
        {13, "20261000000001", "error", {}},  // another period's
        // The affected document of an invoice.
        {12, "A-1000", "aviso", {}},
        {12, "", "", {}},
    };
    for (const CellCase& c : cases) {
        const WithholdingsTable table = Table({kHeader, With(kGood, c.column, c.text)});
        const IvaReview review = ReviewIva(table, kNovemberSecond);
        // Cases whose finding lands on another cell say which.
        int col = static_cast<int>(c.column);
        if (c.column == 10 && c.text == "100") col = 11;
        if (c.column == 1 && c.text == "02") {
            // A debit note needs its affected document.
            EXPECT_EQ(SeenAt(table, review, 12, 1).kind, "error");
            continue;
        }
        const Seen seen = SeenAt(table, review, col, 1);
        EXPECT_EQ(seen.kind, c.kind) << kHeader[c.column] << " «" << c.text << "»: " << seen.message;
        EXPECT_EQ(seen.correction, c.correction) << kHeader[c.column] << " «" << c.text << "»";
    }
}

TEST(IvaReview, NotesNeedTheDocumentTheyAffectAndArePositive) {
    Cells note = With(With(kGood, 1, "03"), 12, "A-1000");
    struct Case {
        Cells row;
        bool with_affected_column;
        int col;
        const char* kind;
        std::optional<std::string> correction;
    };
    const std::vector<Case> cases = {
        {note, true, 12, "", {}},
        {With(note, 12, "0"), true, 12, "error", {}},
        {With(note, 12, ""), true, 12, "error", {}},
        {note, false, 1, "error", {}},  // no DocumentoAfectado column: the type's cell says so
        {With(note, 7, "-1100.00"), true, 7, "error", "1100.00"},
        {With(note, 6, "-1.276,00"), true, 6, "error", "1276.00"},
        {With(With(note, 1, "02"), 7, "-1100.00"), true, 7, "error", {}},
    };
    for (const Case& c : cases) {
        Cells header = kHeader, row = c.row;
        int col = c.col;
        if (!c.with_affected_column) {
            header.erase(header.begin() + 12);
            row.erase(row.begin() + 12);
        }
        const WithholdingsTable table = Table({header, row});
        const IvaReview review = ReviewIva(table, kNovemberSecond);
        const Seen seen = SeenAt(table, review, col, 1);
        EXPECT_EQ(seen.kind, c.kind) << c.row[1] << " " << c.row[7] << " " << c.row[12] << ": "
                                     << seen.message;
        EXPECT_EQ(seen.correction, c.correction);
    }
}

TEST(IvaReview, LinesAreCheckedAgainstEachOther) {
    const Cells other_supplier = With(With(kGood, 2, "J300000010"), 4, "F-77");
    // A document of two rates: each line carries the document's total.
    const Cells rate16 = With(With(With(With(other_supplier, 6, "846.00"), 7, "500"), 8, "50"), 11, "60.00");
    const Cells rate8 = With(With(With(With(rate16, 7, "200"), 9, "8"), 11, "12.00"), 13, "20261100000001");
    struct Case {
        std::vector<Cells> rows;
        int col, row;  // where the finding is, table coordinates; col -1: the whole line
        const char* kind;
    };
    const std::vector<Case> cases = {
        {{kGood, rate16, rate8}, 6, 2, ""},
        {{kGood, rate16, rate8}, 6, 3, ""},
        {{kGood, rate16, With(rate8, 6, "900.00")}, 6, 3, "aviso"},
        {{With(kGood, 6, "1276.01")}, 6, 1, ""},  // a cent of rounding
        {{With(kGood, 6, "1300.00")}, 6, 1, "aviso"},
        {{kGood, kGood}, -1, 2, "aviso"},  // the same document and rate twice
        {{kGood, With(kGood, 9, "8")}, -1, 2, ""},
        // One certificate number for two suppliers: the second is refused.
        {{kGood, With(other_supplier, 13, "20261100000001")}, 13, 2, "error"},
        {{kGood, With(With(kGood, 4, "A-1002"), 2, "V-11470283-4")}, 13, 2, ""},
    };
    for (const Case& c : cases) {
        std::vector<Cells> rows = {kHeader};
        rows.insert(rows.end(), c.rows.begin(), c.rows.end());
        const WithholdingsTable table = Table(rows);
        const IvaReview review = ReviewIva(table, kNovemberSecond);
        const Seen seen = SeenAt(table, review, c.col < 0 ? 99 : c.col, c.row);
        EXPECT_EQ(seen.kind, c.kind) << "case at " << c.col << "," << c.row << ": " << seen.message;
    }
}

TEST(IvaReview, TextsAndHeaderFindings) {
    struct Case {
        IvaTexts texts;
        Cells header;
        std::string column;  // of the first finding
        const char* kind;
        std::optional<std::string> correction;
    };
    Cells lower = kHeader;
    lower[9] = "Alícuota";
    Cells twice = kHeader;
    twice.push_back("Alicuota");
    Cells unknown = kHeader;
    unknown.push_back("Notas");
    Cells missing = kHeader;
    missing.erase(missing.begin() + 7);
    const std::vector<Case> cases = {
        {{"", "2026", "11", 2}, kHeader, "RifAgente", "error", {}},
        {{"J-30855483-9", "2026", "11", 2}, kHeader, "RifAgente", "error", "J308554839"},
        {{"J308554830", "2026", "11", 2}, kHeader, "RifAgente", "aviso", {}},
        {{"J308554839", "2026", "3", 2}, kHeader, "Periodo", "error", "202603"},
        {{"J308554839", "26", "11", 2}, kHeader, "Periodo", "error", {}},
        {kNovemberSecond, lower, "Alícuota", "aviso", "Alicuota"},
        {kNovemberSecond, twice, "Alicuota", "error", {}},
        {kNovemberSecond, unknown, "Notas", "aviso", {}},
        {kNovemberSecond, missing, "BaseImponible", "error", {}},
    };
    for (const Case& c : cases) {
        Cells row = kGood;
        row.resize(c.header.size());
        const WithholdingsTable table = Table({c.header, row});
        const IvaReview review = ReviewIva(table, c.texts);
        ASSERT_GT(review.Count(), 0u) << c.column;
        const FindingText f = review.Describe(table, 0);
        EXPECT_EQ(f.column, c.column);
        EXPECT_EQ(f.kind == FindingKind::kError ? "error" : "aviso", std::string(c.kind)) << f.message;
        EXPECT_EQ(f.correction, c.correction) << f.message;
    }
}

TEST(IvaReview, CorrectionsLeaveALineThePortalTakes) {
    WithholdingsTable table = Table({
        kHeader,
        With(With(With(With(kGood, 0, "5/11/2026"), 2, "v-11470283-4"), 7, "1.100,00"), 11, "131.00"),
        With(With(With(kGood, 1, "3"), 7, "-1100"), 12, "A-0999"),
    });
    IvaTexts texts{"J-30855483-9", "2026", "11", 2};
    IvaReview review = ReviewIva(table, texts);
    EXPECT_GT(review.Errors(), 0u);
    // The base reads as its correction leaves it, so the withheld amount is judged against it at once:
    // one round corrects all seven.
    EXPECT_EQ(SeenAt(table, review, 11, 1).correction, "132.00");
    // The second line is a credit note once its type reads 03: its base is taken away.
    EXPECT_EQ(review.Sums().base, 110000 - 110000);
    EXPECT_EQ(review.Sums().unreadable, 0);
    EXPECT_EQ(ApplyIvaCorrections(review, table, texts), 7u);
    EXPECT_EQ(texts, (IvaTexts{"J308554839", "2026", "11", 2}));
    review = ReviewIva(table, texts);
    EXPECT_EQ(review.Errors(), 0u) << (review.Count() ? review.Describe(table, 0).message : "");
    EXPECT_EQ(table.Cell(0, 1), "2026-11-05");
    EXPECT_EQ(table.Cell(2, 1), "V114702834");
    EXPECT_EQ(table.Cell(7, 1), "1100.00");
    EXPECT_EQ(table.Cell(11, 1), "132.00");
    EXPECT_EQ(table.Cell(1, 2), "03");
    EXPECT_EQ(table.Cell(7, 2), "1100");
}

// Corrections typed in the review dialog stand for the offered ones; a cleared one leaves its cell.
TEST(IvaReview, TypedCorrectionsStandForTheOfferedOnes) {
    WithholdingsTable table = Table({
        kHeader,
        With(With(kGood, 7, "1.100,00"), 2, "v-11470283-4"),
        With(kGood, 0, "5/11/2026"),
    });
    IvaTexts texts{"J308554839", "2026", "13", 2};
    const IvaReview review = ReviewIva(table, texts);
    std::map<std::size_t, std::string> typed;
    for (std::size_t i = 0; i < review.Count(); ++i) {
        const FindingText f = review.Describe(table, i);
        if (f.column == kPeriodColumn) typed[i] = "202610";
        if (f.column == "BaseImponible") typed[i] = "1100";
        if (f.column == "RifProveedor") typed[i] = "";
    }
    ASSERT_EQ(typed.size(), 3u);
    ApplyIvaCorrections(review, table, texts, typed);
    EXPECT_EQ(texts, (IvaTexts{"J308554839", "2026", "10", 2}));
    EXPECT_EQ(table.Cell(7, 1), "1100");
    EXPECT_EQ(table.Cell(2, 1), "v-11470283-4");
    EXPECT_EQ(table.Cell(0, 2), "2026-11-05");  // not typed: the offered correction
}

}  // namespace
