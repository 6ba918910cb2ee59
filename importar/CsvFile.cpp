#include <array>
#include <string>

#include "common/UserError.h"
#include "importar/Readers.h"
#include "retenciones/InputText.h"

namespace {

// The separator is the one of ';', ',' and TAB found most often, outside quotes, on the first line
// (the header, which holds no numbers with decimal commas); ';' wins a tie, as Spanish-locale
// spreadsheets write it. A first line with none of them is one column.
char FindSeparator(std::string_view text) {
    std::array<std::size_t, 3> counts{};
    const std::array<char, 3> candidates = {';', ',', '\t'};
    bool quoted = false;
    for (const char c : text) {
        if (c == '"') quoted = !quoted;
        if (quoted) continue;
        if (c == '\r' || c == '\n') break;
        for (std::size_t i = 0; i < candidates.size(); ++i)
            if (c == candidates[i]) ++counts[i];
    }
    std::size_t best = 0;
    for (std::size_t i = 1; i < candidates.size(); ++i)
        if (counts[i] > counts[best]) best = i;
    return counts[best] == 0 ? ';' : candidates[best];
}

}  // namespace

// RFC 4180: cells split at the separator, rows at CR LF (or LF, or CR alone); a cell that begins
// with a double quote runs to the next lone double quote and may hold the separator, line breaks and
// doubled quotes. Unquoted cells keep every byte, blanks included.
OpenedFile ReadCsv(std::string bytes, std::string_view name, WithholdingsTable::Limits limits) {
    const std::string text = DecodeInputText(std::move(bytes));
    const char separator = FindSeparator(text);
    WithholdingsTable::Builder builder(limits);
    std::string cell;
    std::size_t line = 1;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        // One cell, starting at i.
        cell.clear();
        if (text[i] == '"') {
            const std::size_t open_line = line;
            ++i;
            for (;;) {
                if (i >= n) {
                    throw UserError("El archivo " + std::string(name) +
                                    " tiene una comilla abierta en la línea " + std::to_string(open_line) +
                                    " que nunca se cierra; corrija el archivo y ábralo de nuevo.");
                }
                const char c = text[i++];
                if (c == '"') {
                    if (i < n && text[i] == '"') {
                        cell += '"';
                        ++i;
                        continue;
                    }
                    break;
                }
                if (c == '\n') ++line;
                cell += c;
            }
            // Text after the closing quote, before the separator, is kept rather than lost.
            while (i < n && text[i] != separator && text[i] != '\r' && text[i] != '\n') cell += text[i++];
        } else {
            while (i < n && text[i] != separator && text[i] != '\r' && text[i] != '\n') cell += text[i++];
        }
        builder.AppendCell(cell);
        if (i < n && text[i] == separator) {
            ++i;  // an empty last cell would make no cell: the row ends at the text's end
            continue;
        }
        if (i < n && text[i] == '\r') ++i;
        if (i < n && text[i] == '\n') ++i;
        ++line;
        builder.EndRow();
    }
    OpenedFile opened;
    opened.table = builder.Finish();
    return opened;
}
