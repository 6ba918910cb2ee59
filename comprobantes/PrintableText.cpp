/*
 * Brings the texts a certificate draws to printable characters in place, or throws UserError. The
 * Party overload passes each field through the string one and then checks its length, so the limit
 * applies to the text as it will be drawn.
 */
#include "comprobantes/PrintableText.h"

#include "common/UserError.h"
#include "fiscal/Rif.h"

namespace {

std::size_t Characters(std::string_view utf8) {
    std::size_t n = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped: "ñ" is the bytes C3 B1 and
    // counts as 1.
    for (const char c : utf8) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    return n;
}

}  // namespace

void MakePrintable(std::string& text, const std::string& what) {
    std::string offending;
    auto printable = PrintableText(text, &offending);
    // The throw comes before the assignment, so a refused text keeps its old value.
    if (!printable)
        throw UserError(what + " tiene el carácter " + offending +
                        ", que los comprobantes no pueden mostrar (sus letras son las de Windows "
                        "occidental): corríjalo antes de hacerlos. No se numeró nada.");
    text = std::move(*printable);
}

void MakePrintable(Party& party, std::string_view whose) {
    const std::string rif = PrintedRif(party.rif);
    const struct {
        std::string* text;
        const char* field;
        std::size_t most;
    } fields[] = {
        {&party.name, "El nombre", kMaxNameCharacters},
        {&party.address, "La dirección", kMaxAddressCharacters},
        {&party.phone, "El teléfono", kMaxNameCharacters},
    };
    for (const auto& f : fields) {
        const std::string what = std::string(f.field) + " " + std::string(whose) + " " + rif;
        MakePrintable(*f.text, what);
        const std::size_t n = Characters(*f.text);
        if (n > f.most)
            throw UserError(what + " tiene " + std::to_string(n) +
                            " caracteres; un comprobante lleva hasta " + std::to_string(f.most) +
                            ". Acórtelo antes de hacerlos. No se numeró nada.");
    }
}
