#include <algorithm>
#include <array>
#include <bit>
#include <new>
#include <string>

#include "common/UserError.h"
#include "importar/CellText.h"
#include "importar/ImportLimits.h"
#include "importar/Readers.h"
#include "tabla/InputText.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
// The table is built over the decoded text itself: a cell never needs more bytes than it took in
// the file, so a file of a million rows is held once, not twice.
OpenedFile ReadCsv(std::string bytes, std::string_view name, WithholdingsTable::Limits limits) {
    std::string decoded = DecodeInputText(std::move(bytes));
    const char separator = FindSeparator(decoded);
    // At most a cell per separator and line end, and a row per line end: counted first, so that the
    // index is allocated once (separators inside quotes and CR LF pairs only make room to spare).
    std::size_t separators = 0, line_ends = 0;
    for (const char c : decoded) {
        separators += c == separator;
        line_ends += (c == '\n') | (c == '\r');
    }
    WithholdingsTable::Builder builder(limits, std::move(decoded));
    try {
        builder.Reserve(separators + line_ends + 1, line_ends + 1);
    } catch (const std::bad_alloc&) {
        // Only a hint, and far too large only for a file of little but separators: the index then
        // grows as it goes.
    }

    std::array<bool, 256> ends_cell{};  // the bytes that end an unquoted cell
    for (const char c : {separator, '\r', '\n'}) ends_cell[static_cast<unsigned char>(c)] = true;
    std::string_view text = builder.Source();
    const std::size_t n = text.size();
    auto cell_end = [&](std::size_t from) {
#if defined(__SSE2__)
        // 16 bytes at a time where the processor offers it (every x86-64 does): most cells end
        // within the first block.
        const __m128i sep = _mm_set1_epi8(separator), cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
        for (; from + 16 <= n; from += 16) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + from));
            const int found = _mm_movemask_epi8(
                _mm_or_si128(_mm_cmpeq_epi8(block, sep),
                             _mm_or_si128(_mm_cmpeq_epi8(block, cr), _mm_cmpeq_epi8(block, lf))));
            if (found != 0)
                return from + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(found)));
        }
#endif
        while (from < n && !ends_cell[static_cast<unsigned char>(text[from])]) ++from;
        return from;
    };
    std::string unquoted;  // a quoted cell's text, when it is not one slice of the file
    std::size_t line = 1;
    std::size_t i = 0;
    while (i < n) {
        // One cell, starting at i.
        std::string_view cell;
        if (text[i] != '"') {
            const std::size_t begin = i;
            i = cell_end(i);
            cell = text.substr(begin, i - begin);
        } else {
            const std::size_t open_line = line;
            const std::size_t begin = ++i;
            bool copied = false;
            for (;;) {
                const std::size_t quote = text.find('"', i);
                if (quote == std::string_view::npos) {
                    throw UserError("El archivo " + std::string(name) +
                                    " tiene una comilla abierta en la línea " + std::to_string(open_line) +
                                    " que nunca se cierra; corrija el archivo y ábralo de nuevo.");
                }
                line += static_cast<std::size_t>(std::count(text.begin() + i, text.begin() + quote, '\n'));
                if (quote + 1 < n && text[quote + 1] == '"') {  // a doubled quote: one is kept
                    if (!copied) unquoted.assign(text.substr(begin, quote + 1 - begin));
                    if (copied) unquoted.append(text.substr(i, quote + 1 - i));
                    copied = true;
                    i = quote + 2;
                    continue;
                }
                if (copied) unquoted.append(text.substr(i, quote - i));
                cell = copied ? std::string_view(unquoted) : text.substr(begin, quote - begin);
                i = quote + 1;
                break;
            }
            // Text after the closing quote, before the separator, is kept rather than lost.
            const std::size_t after = cell_end(i);
            if (after > i) {
                if (!copied) unquoted.assign(cell);
                unquoted.append(text.substr(i, after - i));
                cell = unquoted;
                i = after;
            }
        }
        // No spreadsheet cell holds more; a file of one endless cell is not a relation.
        if (cell.size() > kMaxCellChars && CharCount(cell) > kMaxCellChars)
            throw UserError(
                TooLongCellMessage("Una celda de la línea " + std::to_string(line), std::string(name), cell));
        // The cell's own bytes and the one after them may be overwritten now: read that one first.
        const char stop = i < n ? text[i] : '\n';
        builder.AppendCell(cell);
        text = builder.Source();
        if (stop == separator) {
            ++i;  // an empty last cell would make no cell: the row ends at the text's end
            continue;
        }
        if (i < n) ++i;
        if (stop == '\r' && i < n && text[i] == '\n') ++i;
        ++line;
        builder.EndRow();
    }
    OpenedFile opened;
    opened.table = builder.Finish();
    return opened;
}
