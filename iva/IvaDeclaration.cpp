/*
 * Puts the fortnight's IVA withholdings behind the general Declaration interface. The calls that
 * need the texts turn them into IvaTexts and hand the work to the review and file functions; the
 * object keeps no state between calls. Correct expects back a review that Review made, together
 * with the table it was made from.
 */
#include "iva/IvaDeclaration.h"

#include <type_traits>

#include "common/UserError.h"
#include "iva/IvaColumns.h"
#include "iva/IvaReview.h"

// Both conversions fill the result by position, so they depend on the order rif, year, month, half
// in the two structs.
DeclarationTexts DeclarationTextsOf(const IvaTexts& texts) {
    return {texts.rif, texts.year, texts.month, texts.half};
}

IvaTexts IvaTextsOf(const DeclarationTexts& texts) {
    return {texts.rif, texts.year, texts.month, texts.half};
}

namespace {

class IvaFortnight final : public Declaration {
  public:
    std::vector<std::string_view> Columns() const override {
        std::vector<std::string_view> names;
        for (int c = 0; c < kIvaColumnCount; ++c) names.push_back(IvaColumnName(static_cast<IvaColumn>(c)));
        return names;
    }

    std::unique_ptr<Findings> Review(const WithholdingsTable& table,
                                     const DeclarationTexts& texts) const override {
        return std::make_unique<IvaReview>(ReviewIva(table, IvaTextsOf(texts)));
    }

    // The fortnight's figures need no settings: ReviewIva takes them from IvaDeclarationTotals itself.
    void UseTotals(Findings&, const WithholdingsTable&, const DeclarationSettings&) const override {}

    std::size_t Correct(const Findings& review, WithholdingsTable& table, DeclarationTexts& texts,
                        const std::map<std::size_t, std::string>& typed) const override {
        // Corrections need the concrete IvaReview; findings of another declaration are refused
        // here, before the table or the texts change.
        const auto* own = dynamic_cast<const IvaReview*>(&review);
        if (!own) throw UserError("La revisión no es la de una quincena de retenciones de IVA.");
        // The corrections work on a copy in the IVA form, and texts takes it back once they are
        // applied.
        IvaTexts iva = IvaTextsOf(texts);
        const std::size_t written = ApplyIvaCorrections(*own, table, iva, typed);
        texts = DeclarationTextsOf(iva);
        return written;
    }
    // A correction can make another value readable (the base, then the IVA withheld on it).
    int CorrectionRounds() const override { return 4; }

    void Validate(const WithholdingsTable& table, const DeclarationTexts&) const override {
        ValidateIvaTable(table);
    }

    void Write(const WithholdingsTable& table, const DeclarationTexts& texts, ByteSink& sink) const override {
        WriteIvaFile(table, IvaTextsOf(texts), sink);
    }

    DeclarationFile File(const DeclarationTexts& texts) const override {
        return {IvaFileName(IvaTextsOf(texts)), "Texto (*.TXT)", "TXT"};
    }
};

}  // namespace

const Declaration& IvaDeclaration() {
    // Built on the first call and shared by later ones, which works because the object holds no
    // data.
    static const IvaFortnight declaration;
    return declaration;
}
