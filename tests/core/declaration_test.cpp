/*
 * Exercises the ISLR and IVA declarations through their shared Declaration interface. Text is
 * pasted into a table, Review turns the table and the declaration texts into Findings, and Correct
 * takes those findings back to change the texts. The tests check that this round trip ends with no
 * findings, that one declaration refuses the other's review, and that the status line follows the
 * sustraendo mode. The first two tests draw their data from one shared list of cases.
 */
#include "tabla/Declaration.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../IvaSheet.h"
#include "../UserErrors.h"
#include "iva/IvaDeclaration.h"
#include "retenciones/IslrDeclaration.h"

namespace {

WithholdingsTable Pasted(const std::string& text) {
    WithholdingsTable table;
    table.PasteText(text);
    return table;
}

std::string HeaderOf(const Declaration& declaration) {
    std::string header;
    // The tab is added only once the header has text, so the first column needs a non-empty name
    // for the columns to stay aligned.
    for (std::string_view name : declaration.Columns())
        header += (header.empty() ? "" : "\t") + std::string(name);
    return header;
}

struct Case {
    const char* what;
    // Held by reference, so the declaration must outlive the static list of cases.
    const Declaration& declaration;
    std::string row;  // a data row under the declaration's own header
    DeclarationTexts texts;
    DeclarationTexts corrected;  // the texts once the shell has written the review's corrections
    // For IVA the name is built from the texts: J308554839, 2026 with 11, and 2 give
    // _J308554839_202611_Q2. The ISLR name carries none of them.
    std::string file;            // the file name proposed for the corrected texts
};

const std::vector<Case>& Cases() {
    // Built once, on the first call, so references and pointers to its elements stay valid across
    // tests.
    static const std::vector<Case> cases = {
        {"ISLR",
         IslrDeclaration(),
         "V114702834\tFAC1\t001234\t05/11/2026\t002\t1000.00\t3",
         {"J-30855483-9", "2026", "11", 0},
         {"J308554839", "2026", "11", 0},
         "RETENCIONES_SENIAT.XML"},
        {"IVA",
         IvaDeclaration(),
         [] {
             std::string row;
             for (const std::string& cell : iva_sheet::kGood) row += (row.empty() ? "" : "\t") + cell;
             return row;
         }(),
         {"J-30855483-9", "2026", "11", 2},
         {"J308554839", "2026", "11", 2},
         "RETENCIONES_IVA_J308554839_202611_Q2.TXT"},
    };
    return cases;
}

}  // namespace

TEST(Declaration, ItsOwnColumnsAreASheetItsReviewTakesAndItsCorrectionsComeBackInTheTexts) {
    for (const Case& c : Cases()) {
        WithholdingsTable table = Pasted(HeaderOf(c.declaration) + "\n" + c.row + "\n");
        DeclarationTexts texts = c.texts;
        const std::unique_ptr<Findings> review = c.declaration.Review(table, texts);
        // The agent's RIF in the printed form is the one finding: the header raised none.
        ASSERT_EQ(review->Count(), 1u) << c.what << ": " << review->Describe(table, 0).message;
        EXPECT_EQ(c.declaration.Correct(*review, table, texts), 1u) << c.what;
        EXPECT_EQ(texts, c.corrected) << c.what;
        // A second review of the same table with the corrected texts proves that the correction
        // settles the finding and raises no new one.
        EXPECT_EQ(c.declaration.Review(table, texts)->Count(), 0u) << c.what;
        EXPECT_EQ(c.declaration.File(texts).name, c.file) << c.what;
    }
}

TEST(Declaration, AnotherDeclarationsReviewIsRefusedAndChangesNothing) {
    // These indexes rely on the order in Cases(): ISLR first, IVA second.
    const Case& islr = Cases()[0];
    const Case& iva = Cases()[1];
    const struct {
        const Case* review_of;
        const Case* corrected_by;
        // The expected wording names the declaration that was asked to correct, not the one that
        // made the review.
        std::string_view says;
    } cases[] = {{&islr, &iva, "quincena de retenciones de IVA"},
                 {&iva, &islr, "relación de retenciones de ISLR"}};
    for (const auto& [review_of, corrected_by, says] : cases) {
        const WithholdingsTable reviewed =
            Pasted(HeaderOf(review_of->declaration) + "\n" + review_of->row + "\n");
        const std::unique_ptr<Findings> review = review_of->declaration.Review(reviewed, review_of->texts);
        // Correct gets copies, so the originals remain to compare against after the refusal.
        WithholdingsTable table = reviewed;
        DeclarationTexts texts = review_of->texts;
        EXPECT_TRUE(
            ThrowsUserError([&] { corrected_by->declaration.Correct(*review, table, texts); }, {says}))
            << review_of->what;
        EXPECT_EQ(texts, review_of->texts) << review_of->what;
        EXPECT_EQ(table.Cell(0, 1), reviewed.Cell(0, 1)) << review_of->what;
    }
}

TEST(Declaration, TheStatusLineShowsTheFiguresOfTheSettingsGiven) {
    // Two payments of one resident person under a code with a sustraendo: 150,00 and 30,00 withheld.
    const WithholdingsTable table = Pasted(HeaderOf(IslrDeclaration()) + "\n" +
                                           "V123456781\t1\t1\t05/11/2026\t002\t5000.00\t3\n"
                                           "V123456781\t2\t2\t06/11/2026\t002\t1000.00\t3\n");
    const struct {
        SustraendoMode mode;
        const char* retencion;
    } cases[] = {
        {SustraendoMode::kPerPayment, "Retención: 42,50"},  // 150,00 − 107,50, and 30,00 all taken
        {SustraendoMode::kPerMonth, "Retención: 72,50"},    // 180,00 − 107,50 once
    };
    for (const auto& c : cases) {
        const std::unique_ptr<Findings> review =
            IslrDeclaration().Review(table, {"J308554839", "2026", "11", 0});
        // The mode enters here and not in Review, so this call must come before StatusLine is
        // read.
        IslrDeclaration().UseTotals(*review, table, {DefaultUtTable(), c.mode});
        EXPECT_NE(review->StatusLine().find(c.retencion), std::string::npos) << review->StatusLine();
    }
}
