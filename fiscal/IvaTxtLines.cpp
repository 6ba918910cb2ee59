/*
 * Splits the text into lines and each line into fields in one pass, checking the field count
 * before any field is used. The first line that does not fit throws, so the caller gets every
 * withholding or none. The texts are copied into the records, which therefore do not depend on the
 * caller's bytes afterwards.
 */
#include "fiscal/IvaTxtLines.h"

#include <array>

#include "common/LibreriaGeneral.h"
#include "common/UserError.h"

namespace {

constexpr int kFields = 16;

// The amount fields' names, as the messages call them.
Hundredths Amount(std::string_view text, const char* what, int line, std::string_view source) {
    if (const auto v = ParseHundredths(text)) return *v;
    throw UserError("La línea " + std::to_string(line) + " de " + std::string(source) +
                    " no se puede leer: " + what + " «" + std::string(text) + "» no es un monto.");
}

}  // namespace

std::vector<IvaTxtLine> ReadIvaTxtLines(std::string_view bytes, std::string_view source) {
    std::vector<IvaTxtLine> out;
    int number = 0;
    while (!bytes.empty()) {
        std::string_view text;
        TakeToken(bytes, "\n", text);
        // Blank and skipped lines count too, so the number in a message is the line's place in the
        // file.
        ++number;
        // Without this, the CR of a CR LF ending would stay in the last field, expediente.
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        std::string_view blank = text;
        TrimBlanks(blank);
        if (blank.empty()) continue;
        std::array<std::string_view, kFields> f;
        int count = 0;
        // Fields past the sixteenth are counted but not stored, so the message can give the real
        // count without writing beyond the array.
        for (std::string_view rest = text;; ++count) {
            const std::size_t tab = rest.find('\t');
            if (count < kFields) f[static_cast<std::size_t>(count)] = rest.substr(0, tab);
            if (tab == std::string_view::npos) break;
            rest.remove_prefix(tab + 1);
        }
        // The break leaves before the loop's increment, so the last field is added here: 15 tabs
        // make 16 fields.
        ++count;
        if (count != kFields)
            throw UserError("La línea " + std::to_string(number) + " de " + std::string(source) + " tiene " +
                            std::to_string(count) +
                            " campos: un TXT de retenciones de IVA lleva 16, separados por tabuladores.");
        if (f[2] == "0" && f[3] == "0" && f[4] == "0") continue;  // "sin retenciones"
        IvaTxtLine line;
        line.line = number;
        line.agent_rif = f[0];
        line.period = f[1];
        line.date = f[2];
        line.type = f[4];
        line.supplier_rif = f[5];
        line.document = f[6];
        line.control = f[7];
        line.total = Amount(f[8], "el monto total", number, source);
        line.base = Amount(f[9], "la base imponible", number, source);
        line.withheld = Amount(f[10], "el IVA retenido", number, source);
        line.affected = f[11];
        line.certificate = f[12];
        line.exempt = Amount(f[13], "el monto exento", number, source);
        line.rate = Amount(f[14], "la alícuota", number, source);
        line.expediente = f[15];
        out.push_back(std::move(line));
    }
    return out;
}
