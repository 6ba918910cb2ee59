/*
 * Presents the ISLR relation through the general Declaration interface, so that callers can
 * review, correct, validate and write it without knowing its kind. Each method hands the work to
 * the relation's own functions, converting between the two forms of the texts where needed.
 * UseTotals and Correct need the findings that Review made, and Own checks this before they are
 * used.
 */
#include "retenciones/IslrDeclaration.h"

#include "common/UserError.h"
#include "retenciones/IslrTotals.h"
#include "retenciones/RelationFile.h"

DeclarationTexts DeclarationTextsOf(const RelationTexts& texts) {
    return {texts.rif, texts.year, texts.month, 0};
}

// Drops the fourth value, which DeclarationTextsOf sets to 0 again on the way back.
RelationTexts RelationTextsOf(const DeclarationTexts& texts) { return {texts.rif, texts.year, texts.month}; }

namespace {

class IslrRelation final : public Declaration {
  public:
    std::vector<std::string_view> Columns() const override {
        std::vector<std::string_view> names;
        // The columns come out in the order of the Field values, from 0 up.
        for (int f = 0; f < kFieldCount; ++f) names.push_back(FieldName(static_cast<Field>(f)));
        return names;
    }

    std::unique_ptr<Findings> Review(const WithholdingsTable& table,
                                     const DeclarationTexts& texts) const override {
        // The leading :: is needed because inside this class Review names the method and hides the
        // type.
        return std::make_unique<::Review>(ReviewRelation(table, texts.rif, texts.year, texts.month));
    }

    void UseTotals(Findings& review, const WithholdingsTable& table,
                   const DeclarationSettings& settings) const override {
        Own(review).UseTotals(IslrDeclarationTotals(table, settings.ut, settings.mode));
    }

    std::size_t Correct(const Findings& review, WithholdingsTable& table, DeclarationTexts& texts,
                        const std::map<std::size_t, std::string>& typed) const override {
        // Corrections work on a converted copy, so texts must be assigned from it afterwards or
        // corrected values would be lost.
        RelationTexts relation = RelationTextsOf(texts);
        const std::size_t written = ApplyCorrections(Own(review), table, relation, typed);
        texts = DeclarationTextsOf(relation);
        return written;
    }

    void Validate(const WithholdingsTable& table, const DeclarationTexts& texts) const override {
        ValidateRelation(table, texts.rif, texts.year, texts.month);
    }

    void Write(const WithholdingsTable& table, const DeclarationTexts& texts, ByteSink& sink) const override {
        WriteRelation(table, texts.rif, texts.year, texts.month, sink);
    }

    DeclarationFile File(const DeclarationTexts&) const override {
        return {"RETENCIONES_SENIAT.XML", "Texto (*.XML)", "*.XML"};
    }

  private:
    // The findings given back are always the relation's own review (Review above).
    static const ::Review& Own(const Findings& review) {
        // Findings of another kind end in a UserError instead of being read as a Review.
        if (const auto* own = dynamic_cast<const ::Review*>(&review)) return *own;
        throw UserError("La revisión no es la de una relación de retenciones de ISLR.");
    }
    static ::Review& Own(Findings& review) {
        // Casting const away is sound here because the caller's reference was not const.
        return const_cast<::Review&>(Own(static_cast<const Findings&>(review)));
    }
};

}  // namespace

const Declaration& IslrDeclaration() {
    static const IslrRelation declaration;
    return declaration;
}
