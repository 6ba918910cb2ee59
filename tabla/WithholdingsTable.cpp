#include "tabla/WithholdingsTable.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <system_error>
#include <thread>

#include "common/LibreriaGeneral.h"
#include "common/UserError.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The offset of the first CR or LF in text, or text.size() when it has neither; with `quote`, also
// whether a double quote may come before it (never false when one does). It runs once per line of pastes that
// may hold millions, and one search for all three bytes keeps the paste as fast as a search for CR alone: 16
// bytes at a time where the processor offers it (every x86-64 does).
template <bool kQuote = false>
std::size_t FindLineEnd(std::string_view text, bool* quote = nullptr) {
    const char* const p = text.data();
    const std::size_t n = text.size();
    std::size_t i = 0;
    [[maybe_unused]] unsigned quotes = 0;
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    [[maybe_unused]] const __m128i dq = _mm_set1_epi8('"');
    for (; i + 16 <= n; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i ends = _mm_or_si128(_mm_cmpeq_epi8(block, cr), _mm_cmpeq_epi8(block, lf));
        if constexpr (kQuote) {
            // One test per block for all three bytes: quotes are rare. A quote after the line end in
            // the same block counts too, which only makes the caller look closer at this line.
            const int any = _mm_movemask_epi8(_mm_or_si128(ends, _mm_cmpeq_epi8(block, dq)));
            if (any == 0) continue;
            const int found = _mm_movemask_epi8(ends);
            quotes |= static_cast<unsigned>(any & ~found);
            if (found != 0) {
                *quote = quotes != 0;
                return i + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(found)));
            }
        } else {
            const int found = _mm_movemask_epi8(ends);
            if (found != 0)
                return i + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(found)));
        }
    }
#endif
    for (; i < n; ++i) {
        if (p[i] == '\r' || p[i] == '\n') break;
        if constexpr (kQuote) quotes |= p[i] == '"';
    }
    if constexpr (kQuote) *quote = quotes != 0;
    return i;
}

// Walks the text as the paste reads it. Lines end at CR, and at an LF that no CR precedes: text
// copied on Linux ends its lines with LF alone, and reading each such LF as CR LF makes it the same
// text as Windows gives. Each line loses its blanks at the end, TABs included, so trailing empty
// cells make no cells; at its start it loses the blanks in front of its first TAB, so the TABs
// there keep their empty cells and a row stays under its headers. A line left blank takes no row.
// The rest splits into cells at TAB, and its first `skip` cells are dropped: no more than the
// blank cells every kept line begins with. Calls on_row(blank_leading) before the cells of each kept
// line, with the number of blank cells it begins with and whether it holds a double quote; on_cell(offset)
// for each kept cell's start; on_row_end(offset) with the offset just past the line's end. Linear, without
// copies: the views only advance.
template <typename OnRow, typename OnCell, typename OnRowEnd>
void ScanPaste(std::string_view all, std::size_t skip, OnRow on_row, OnCell on_cell, OnRowEnd on_row_end) {
    std::string_view rest = all;
    std::string_view cell;
    while (!rest.empty()) {
        bool quoted = false;
        const std::size_t end = FindLineEnd<true>(rest, &quoted);
        const std::string_view line = rest.substr(0, end);
        // A CR LF pair is one line end: its LF would only begin the next line as a blank.
        const bool pair = end + 1 < rest.size() && rest[end] == '\r' && rest[end + 1] == '\n';
        rest.remove_prefix(std::min(rest.size(), end + (pair ? 2 : 1)));
        std::string_view trimmed = line;
        TrimBlanks(trimmed);
        if (trimmed.empty()) continue;
        const std::string_view lead = line.substr(0, static_cast<std::size_t>(trimmed.data() - line.data()));
        on_row(static_cast<std::size_t>(std::count(lead.begin(), lead.end(), '\t')), quoted);
        // The kept cells begin after the skip-th TAB of the lead, or at its first TAB when
        // nothing is skipped, or where the text begins when the lead has no TAB.
        std::size_t begin = lead.size();
        if (skip > 0) {
            begin = 0;
            for (std::size_t i = 0; i < skip; ++i) begin = lead.find('\t', begin) + 1;
        } else if (const std::size_t tab = lead.find('\t'); tab != std::string_view::npos) {
            begin = tab;
        }
        std::string_view row = line.substr(
            begin, static_cast<std::size_t>(trimmed.data() - line.data()) + trimmed.size() - begin);
        const std::size_t line_end = static_cast<std::size_t>(row.data() - all.data()) + row.size();
        while (!row.empty()) {
            TakeToken(row, "\t", cell);
            on_cell(static_cast<std::size_t>(cell.data() - all.data()));
        }
        on_row_end(line_end);
    }
}

}  // namespace

std::string_view WithholdingsTable::RowText(int row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= rows_.size()) return {};
    const Row& r = rows_[static_cast<std::size_t>(row)];
    if (r.cells == 0) return {};
    const std::uint32_t begin = starts_[r.first];
    const std::uint32_t end = starts_[r.first + static_cast<std::uint32_t>(r.cells)] - 1;
    return std::string_view(text_.data() + begin, end - begin);
}

void WithholdingsTable::SetColCount(int count) {
    count = std::max(count, 1);
    if (count < col_count_) {
        for (Row& r : rows_) r.cells = std::min(r.cells, count);
    }
    col_count_ = count;
}

void WithholdingsTable::SetRowCount(int count) {
    count = std::max(count, 1);
    if (static_cast<std::size_t>(count) < rows_.size()) rows_.resize(static_cast<std::size_t>(count));
    row_count_ = count;
}

void WithholdingsTable::ClearGrid() {
    // Give the memory back: the table may have held a paste of many megabytes.
    // Swapped, not assigned: moving an empty string in would keep this buffer allocated.
    std::string().swap(text_);
    starts_ = Index<std::uint32_t>();
    rows_ = Index<Row>();
    col_count_ = 1;
    row_count_ = 1;
}

namespace {

// Where a paste may be cut in two: just past the first line end at or after `from`, a CR LF pair
// kept whole, so that each part is a run of whole lines the scan reads as it reads them in the whole.
std::size_t LineBoundaryFrom(std::string_view text, std::size_t from) {
    const std::size_t end = from + FindLineEnd(text.substr(from));
    if (end >= text.size()) return text.size();
    return end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
}

// What the first pass learns of a part of the paste.
struct PasteCounts {
    bool quote_starts = false;  // some cell begins with a double quote: it may be a quoted cell
    std::size_t rows = 0;
    std::size_t starts = 0;  // cell starts plus one end per row
    std::size_t widest = 0;
    std::size_t blank_columns = std::numeric_limits<std::size_t>::max();
};

PasteCounts CountPaste(std::string_view part) {
    PasteCounts counts;
    std::size_t cells_in_line = 0;
    bool line_quote = false;  // only a line with a quote may have a cell that begins with one
    ScanPaste(
        part, 0,
        [&](std::size_t blank_leading, bool quote) {
            ++counts.rows;
            cells_in_line = 0;
            counts.blank_columns = std::min(counts.blank_columns, blank_leading);
            line_quote = quote;
        },
        [&](std::size_t offset) {
            ++cells_in_line;
            ++counts.starts;
            if (line_quote) counts.quote_starts |= part[offset] == '"';
        },
        [&](std::size_t) {
            ++counts.starts;
            counts.widest = std::max(counts.widest, cells_in_line);
        });
    return counts;
}

// Runs work(0) here and work(1) on a second thread, or both here when no thread is to be had.
template <typename Work>
void OnTwoThreads(Work work) {
    std::thread second;
    try {
        second = std::thread([&] { work(1); });
    } catch (const std::system_error&) {
        work(0);
        work(1);
        return;
    }
    work(0);
    second.join();
}

// Below this size a paste is read by one thread: a second would cost more than it saves.
constexpr std::size_t kSplitBytes = std::size_t{4} << 20;

}  // namespace

void WithholdingsTable::PasteText(std::string text) {
    ClearGrid();
    if (text.size() > limits_.max_text_bytes) {
        throw UserError("El texto pegado es demasiado grande (" + std::to_string(text.size()) +
                        " bytes); la tabla admite hasta " + std::to_string(limits_.max_text_bytes) +
                        " bytes. No se pegó nada.");
    }

    // A large paste is read in two parts, each by a thread of its own, cut at a line end near the
    // middle: lines are read one by one, so the parts give what the whole would.
    const std::string_view all = text;
    const std::size_t cut = all.size() < kSplitBytes ? all.size() : LineBoundaryFrom(all, all.size() / 2);
    const std::string_view parts[2] = {all.substr(0, cut), all.substr(cut)};
    const std::size_t part_count = parts[1].empty() ? 1 : 2;

    // First pass: count rows, cells, the widest line and the blank columns every line begins with,
    // so that limits are checked before anything is kept and the index is allocated once, at its
    // exact size.
    PasteCounts counts[2];
    if (part_count == 1) {
        counts[0] = CountPaste(parts[0]);
    } else {
        OnTwoThreads([&](int i) { counts[i] = CountPaste(parts[i]); });
    }
    // A cell that begins with a quote may be one a spreadsheet quoted, holding TABs or line ends:
    // such a paste is read again by the slower reading that knows quotes. A quoted cell can only
    // begin where this reading begins a cell, so a paste with none is read exactly by this one.
    if (counts[0].quote_starts || counts[1].quote_starts) {
        PasteQuotedText(std::move(text));
        return;
    }
    const std::size_t rows = counts[0].rows + counts[1].rows;
    if (rows > static_cast<std::size_t>(limits_.max_rows)) {
        throw UserError("El texto pegado tiene más de " + std::to_string(limits_.max_rows) +
                        " filas; la tabla no admite más. No se pegó nada.");
    }
    // A selection that began in empty columns: those columns are left out of every row.
    const std::size_t skip = rows == 0 ? 0 : std::min(counts[0].blank_columns, counts[1].blank_columns);
    const std::size_t starts = counts[0].starts + counts[1].starts - skip * rows;
    const std::size_t widest = std::max(counts[0].widest, counts[1].widest) - (rows == 0 ? 0 : skip);
    if (widest > static_cast<std::size_t>(limits_.max_cols)) {
        std::size_t row = 0;  // only to name the first line too wide, so only on this path
        std::size_t cells_in_line = 0;
        ScanPaste(
            all, skip,
            [&](std::size_t, bool) {
                ++row;
                cells_in_line = 0;
            },
            [&](std::size_t) {
                if (++cells_in_line > static_cast<std::size_t>(limits_.max_cols)) {
                    throw UserError("La fila " + std::to_string(row) + " del texto pegado tiene más de " +
                                    std::to_string(limits_.max_cols) +
                                    " columnas; la tabla no admite más. No se pegó nada.");
                }
            },
            [](std::size_t) {});
    }

    // Second pass: each part fills its own stretch of the index, where the part before it ends.
    // Left uninitialised: the threads fill every element, each its own stretch, pages included.
    Index<std::uint32_t> new_starts(starts);
    Index<Row> new_rows(rows);
    auto fill = [&](int i) {
        const std::size_t base = static_cast<std::size_t>(parts[i].data() - all.data());
        std::size_t row_at = i == 0 ? 0 : counts[0].rows;
        std::size_t start_at = i == 0 ? 0 : counts[0].starts - skip * counts[0].rows;
        ScanPaste(
            parts[i], skip,
            [&](std::size_t, bool) {
                new_rows[row_at++] = Row{static_cast<std::uint32_t>(start_at), 0};
            },
            [&](std::size_t offset) {
                new_starts[start_at++] = static_cast<std::uint32_t>(base + offset);
                ++new_rows[row_at - 1].cells;
            },
            [&](std::size_t line_end) {
                new_starts[start_at++] = static_cast<std::uint32_t>(base + line_end + 1);
            });
    };
    if (part_count == 1) {
        fill(0);
    } else {
        OnTwoThreads(fill);
    }

    text_ = std::move(text);
    starts_ = std::move(new_starts);
    rows_ = std::move(new_rows);
    row_count_ = std::max<int>(1, static_cast<int>(rows));
    col_count_ = std::max<int>(1, static_cast<int>(widest));
}

namespace {

// One cell of a line as the reading that knows quotes finds it: its raw bytes [begin, end) and,
// for a quoted cell, the length of its text once the quotes are dropped and each "" read as one ".
struct RawCell {
    std::size_t begin;
    std::size_t end;
    std::size_t length;
    bool quoted;
};

// The closing quote of a cell that opens with the quote at `open`, or npos when the cell is not
// quoted: its first lone quote (a "" pair is one quote of its text) must be followed by a TAB, a
// line end or the end of the text. Sets `length` to the cell's text length when quoted.
// A search that fails only ever ran over quote pairs or to its first lone quote, and a later cell
// begins at the start of a run of quotes, so the searches of a whole paste stay linear.
std::size_t ClosingQuote(std::string_view all, std::size_t open, std::size_t& length) {
    std::size_t pairs = 0;
    std::size_t from = open + 1;
    for (;;) {
        const std::size_t q = all.find('"', from);
        if (q == std::string_view::npos) return q;
        if (q + 1 < all.size() && all[q + 1] == '"') {
            ++pairs;
            from = q + 2;
            continue;
        }
        if (q + 1 == all.size() || all[q + 1] == '\t' || all[q + 1] == '\r' || all[q + 1] == '\n') {
            length = q - open - 1 - pairs;
            return q;
        }
        return std::string_view::npos;
    }
}

// Just past the line end at `end` (a CR LF pair is one), or the text's end.
std::size_t PastLineEnd(std::string_view all, std::size_t end) {
    if (end >= all.size()) return all.size();
    return end + (all[end] == '\r' && end + 1 < all.size() && all[end + 1] == '\n' ? 2 : 1);
}

// Where [from, end) ends once its blanks at the end are dropped.
std::size_t TrimmedEnd(std::string_view all, std::size_t from, std::size_t end) {
    while (end > from && IsBlank(all[end - 1])) --end;
    return end;
}

// ScanPaste's reading, with quoted cells: a cell that begins with a quote and has its closing
// quote (ClosingQuote) is one cell, TABs and line ends inside it kept, its line going on after it.
// Every other cell, and every line without a quoted cell, is read exactly as ScanPaste reads it.
// A quoted cell left empty at a line's end makes no cell, as an empty cell there never does; a line
// with nothing past its leading empty cells takes no row. Gathers each line's cells in `cells`
// (reused, so no allocation per cell) before calling on_row(blank_leading), on_cell(cell) for the
// cells past the first `skip`, and on_row_end(); a caller may so overwrite the line's bytes.
template <typename OnRow, typename OnCell, typename OnRowEnd>
void ScanQuotedPaste(std::string_view all, std::size_t skip, std::vector<RawCell>& cells, OnRow on_row,
                     OnCell on_cell, OnRowEnd on_row_end) {
    std::size_t p = 0;
    while (p < all.size()) {
        std::size_t end = p + FindLineEnd(all.substr(p));
        std::string_view trimmed = all.substr(p, end - p);
        TrimBlanks(trimmed);
        if (trimmed.empty()) {
            p = PastLineEnd(all, end);
            continue;
        }
        const std::size_t text_at = static_cast<std::size_t>(trimmed.data() - all.data());
        const std::string_view lead = all.substr(p, text_at - p);
        const std::size_t blank_leading =
            static_cast<std::size_t>(std::count(lead.begin(), lead.end(), '\t'));
        const std::size_t tab = lead.find('\t');
        std::size_t c = tab == std::string_view::npos ? text_at : p + tab;
        std::size_t seg_end = text_at + trimmed.size();
        cells.clear();
        for (;;) {
            if (all[c] == '"') {
                std::size_t length = 0;
                const std::size_t q = ClosingQuote(all, c, length);
                if (q != std::string_view::npos) {
                    cells.push_back(RawCell{c, q + 1, length, true});
                    if (q > end) {  // the cell held line ends: its line goes on after it
                        end = q + 1 + FindLineEnd(all.substr(q + 1));
                        seg_end = TrimmedEnd(all, q + 1, end);
                    }
                    if (q + 1 >= seg_end) break;
                    c = q + 2;  // past its TAB
                    continue;
                }
            }
            const std::size_t t = all.substr(0, seg_end).find('\t', c);
            const std::size_t cell_end = t == std::string_view::npos ? seg_end : t;
            cells.push_back(RawCell{c, cell_end, cell_end - c, false});
            if (cell_end == seg_end) break;
            c = cell_end + 1;
        }
        p = PastLineEnd(all, end);
        while (cells.size() > blank_leading && cells.back().quoted && cells.back().length == 0)
            cells.pop_back();
        if (cells.size() == blank_leading) continue;
        on_row(blank_leading);
        for (std::size_t i = skip; i < cells.size(); ++i) on_cell(cells[i]);
        on_row_end();
    }
}

}  // namespace

void WithholdingsTable::PasteQuotedText(std::string text) {
    const std::string_view all = text;
    std::vector<RawCell> cells;

    // First pass, as PasteText's: sizes and limits before anything is kept.
    std::size_t rows = 0;
    std::size_t starts = 0;
    std::size_t widest = 0;
    std::size_t blank_columns = std::numeric_limits<std::size_t>::max();
    std::size_t in_line = 0;
    ScanQuotedPaste(
        all, 0, cells,
        [&](std::size_t blank_leading) {
            ++rows;
            in_line = 0;
            blank_columns = std::min(blank_columns, blank_leading);
        },
        [&](const RawCell&) {
            ++in_line;
            ++starts;
        },
        [&] {
            ++starts;
            widest = std::max(widest, in_line);
        });
    if (rows > static_cast<std::size_t>(limits_.max_rows)) {
        throw UserError("El texto pegado tiene más de " + std::to_string(limits_.max_rows) +
                        " filas; la tabla no admite más. No se pegó nada.");
    }
    const std::size_t skip = rows == 0 ? 0 : blank_columns;
    starts -= skip * rows;
    widest -= rows == 0 ? 0 : skip;
    if (widest > static_cast<std::size_t>(limits_.max_cols)) {
        std::size_t row = 0;
        ScanQuotedPaste(
            all, skip, cells, [&](std::size_t) { ++row; }, [](const RawCell&) {},
            [&] {
                if (cells.size() - skip > static_cast<std::size_t>(limits_.max_cols)) {
                    throw UserError("La fila " + std::to_string(row) + " del texto pegado tiene más de " +
                                    std::to_string(limits_.max_cols) +
                                    " columnas; la tabla no admite más. No se pegó nada.");
                }
            });
    }

    // Second pass: each cell's text is written over the text itself, one separator after it, as
    // the index wants it. A cell never grows (a quoted one loses at least its two quotes), so the
    // writing stays behind the reading.
    Index<std::uint32_t> new_starts(starts);
    Index<Row> new_rows(rows);
    char* const out = text.data();
    std::size_t written = 0;
    std::size_t row_at = 0;
    std::size_t start_at = 0;
    ScanQuotedPaste(
        all, skip, cells,
        [&](std::size_t) {
            new_rows[row_at++] = Row{static_cast<std::uint32_t>(start_at), 0};
        },
        [&](const RawCell& cell) {
            new_starts[start_at++] = static_cast<std::uint32_t>(written);
            ++new_rows[row_at - 1].cells;
            if (!cell.quoted) {
                if (written != cell.begin) std::memmove(out + written, out + cell.begin, cell.length);
                written += cell.length;
            } else {
                // Runs up to each quote pair, then one quote of the pair.
                std::size_t from = cell.begin + 1;
                const std::size_t inner_end = cell.end - 1;
                while (from < inner_end) {
                    const std::size_t q = std::min(all.substr(0, inner_end).find('"', from), inner_end);
                    std::memmove(out + written, out + from, q - from);
                    written += q - from;
                    if (q == inner_end) break;
                    out[written++] = '"';
                    from = q + 2;
                }
            }
            out[written++] = '\t';
        },
        [&] {
            // One past the last cell's end plus one: its separator already counts as that one.
            new_starts[start_at++] = static_cast<std::uint32_t>(written);
        });
    text.resize(written);

    text_ = std::move(text);
    starts_ = std::move(new_starts);
    rows_ = std::move(new_rows);
    row_count_ = std::max<int>(1, static_cast<int>(rows));
    col_count_ = std::max<int>(1, static_cast<int>(widest));
}

void WithholdingsTable::ReplaceCells(const std::vector<CellEdit>& edits) {
    if (edits.empty()) return;
    // Sizes first, so that the limit is checked before anything changes and each buffer is allocated once.
    std::size_t bytes = text_.size();
    std::size_t extra_cells = 0;
    for (const CellEdit& e : edits) {
        bytes = bytes - Cell(e.col, e.row).size() + e.text.size();
        const std::size_t held =
            static_cast<std::size_t>(e.row) < rows_.size() ? rows_[static_cast<std::size_t>(e.row)].cells : 0;
        if (static_cast<std::size_t>(e.col) >= held) bytes += static_cast<std::size_t>(e.col) + 1 - held;
        if (static_cast<std::size_t>(e.col) >= held)
            extra_cells += static_cast<std::size_t>(e.col) + 1 - held;
    }
    const std::size_t row_total = std::max(rows_.size(), static_cast<std::size_t>(edits.back().row) + 1);
    bytes += row_total;  // a separator after each row
    if (bytes > limits_.max_text_bytes) {
        throw UserError("Las correcciones harían el texto de la tabla demasiado grande (" +
                        std::to_string(bytes) + " bytes). No se cambió nada.");
    }

    std::string text;
    text.reserve(bytes);
    Index<std::uint32_t> starts;
    starts.reserve(starts_.size() + extra_cells + row_total);
    Index<Row> rows;
    rows.reserve(row_total);
    auto edit = edits.begin();
    for (std::size_t r = 0; r < row_total; ++r) {
        const int row = static_cast<int>(r);
        int cells = r < rows_.size() ? rows_[r].cells : 0;
        // Edits of this row may reach past the cells it holds: the cells between read empty.
        for (auto e = edit; e != edits.end() && e->row == row; ++e) cells = std::max(cells, e->col + 1);
        rows.push_back(Row{static_cast<std::uint32_t>(starts.size()), cells});
        for (int c = 0; c < cells; ++c) {
            starts.push_back(static_cast<std::uint32_t>(text.size()));
            if (edit != edits.end() && edit->row == row && edit->col == c) {
                text.append(edit->text);
                ++edit;
            } else {
                text.append(Cell(c, row));
            }
            text.push_back('\t');
        }
        if (cells == 0) text.push_back('\t');
        // One past the last cell's end plus one: the last separator already counts as that one.
        starts.push_back(static_cast<std::uint32_t>(text.size()));
    }
    text_ = std::move(text);
    starts_ = std::move(starts);
    rows_ = std::move(rows);
    row_count_ = std::max(row_count_, static_cast<int>(row_total));
    for (const Row& r : rows_) col_count_ = std::max(col_count_, r.cells);
}

WithholdingsTable::Builder::Builder(Limits limits, std::string source)
    : limits_(limits), in_place_(true), source_size_(source.size()) {
    // The spare byte is made now, so that the source never moves while the reader reads it.
    source.push_back('\0');
    table_.text_ = std::move(source);
}

void WithholdingsTable::Builder::Reserve(std::size_t cells, std::size_t rows, std::size_t text_bytes) {
    table_.starts_.reserve(cells + rows);  // each row's cells, then its end
    table_.rows_.reserve(rows);
    if (!in_place_) table_.text_.reserve(std::min(text_bytes, limits_.max_text_bytes));
}

void WithholdingsTable::Builder::Open() {
    if (row_open_) return;
    row_open_ = true;
    row_text_start_ = static_cast<std::uint32_t>(used_);
    table_.rows_.push_back(Row{static_cast<std::uint32_t>(table_.starts_.size()), 0});
}

void WithholdingsTable::Builder::CutText(std::size_t size) {
    used_ = size;
    if (!in_place_) table_.text_.resize(size);
}

void WithholdingsTable::Builder::AppendCell(std::string_view text) {
    if (!row_open_) Open();
    std::string& buffer = table_.text_;
    // Each cell is followed by one separator byte, so that a cell ends one byte before the next
    // one starts, as in a pasted text.
    if (text.size() + 1 > limits_.max_text_bytes - std::min(used_, limits_.max_text_bytes)) {
        throw UserError("El archivo es demasiado grande: la tabla admite hasta " +
                        std::to_string(limits_.max_text_bytes) + " bytes de texto. No se abrió nada.");
    }
    Row& row = table_.rows_.back();
    if (row.cells == limits_.max_cols) {
        // Empty cells at the right never make cells, so only text beyond the limit is refused.
        if (text.empty()) return;
        throw UserError("La fila " + std::to_string(table_.rows_.size()) + " del archivo tiene más de " +
                        std::to_string(limits_.max_cols) +
                        " columnas; la tabla no admite más. No se abrió nada.");
    }
    table_.starts_.push_back(static_cast<std::uint32_t>(used_));
    if (!in_place_) {
        buffer.append(text);
        buffer.push_back('\t');
    } else {
        if (used_ + text.size() + 1 > buffer.size()) {
            // Beyond what the reader promised; correct still, at the cost of moving the source.
            const std::less_equal<const char*> le;
            const bool inside =
                le(buffer.data(), text.data()) && le(text.data(), buffer.data() + buffer.size());
            const std::size_t from = inside ? static_cast<std::size_t>(text.data() - buffer.data()) : 0;
            buffer.resize(used_ + text.size() + 1);
            if (inside) text = std::string_view(buffer).substr(from, text.size());
        }
        // The cell may overlap where it goes: it was read from further on in the same text. Often
        // it is already there (no line end or quote before it took more bytes than a separator).
        char* const to = buffer.data() + used_;
        if (!text.empty() && text.data() != to) std::memmove(to, text.data(), text.size());
        to[text.size()] = '\t';
    }
    used_ += text.size() + 1;
    ++row.cells;
}

void WithholdingsTable::Builder::EndRow() {
    if (!row_open_) Open();
    row_open_ = false;
    Row& row = table_.rows_.back();
    // Drop the empty cells at the right. While the row is open, starts_ holds only its cell starts
    // past row.first, and a cell ends one byte (its separator) before the next start or the text end.
    auto is_empty = [this, &row](std::uint32_t cell) {
        const std::uint32_t begin = table_.starts_[row.first + cell];
        const std::size_t next = row.first + cell + 1;
        const std::size_t end = (next < table_.starts_.size() ? table_.starts_[next] : used_) - 1;
        return end == begin;
    };
    while (row.cells > 0 && is_empty(static_cast<std::uint32_t>(row.cells) - 1)) --row.cells;
    if (row.cells == 0) {
        table_.starts_.resize(row.first);
        CutText(row_text_start_);
        table_.rows_.pop_back();
        return;
    }
    if (table_.rows_.size() > static_cast<std::size_t>(limits_.max_rows)) {
        throw UserError("El archivo tiene más de " + std::to_string(limits_.max_rows) +
                        " filas; la tabla no admite más. No se abrió nada.");
    }
    // The text after the last kept cell's separator belongs to the dropped empty cells: only
    // separators, given back.
    const std::size_t kept = row.first + static_cast<std::size_t>(row.cells);
    if (kept < table_.starts_.size()) {
        CutText(table_.starts_[kept]);
        table_.starts_.resize(kept);
    }
    table_.starts_.push_back(static_cast<std::uint32_t>(used_));
    widest_ = std::max(widest_, row.cells);
}

WithholdingsTable WithholdingsTable::Builder::Finish() {
    if (row_open_) EndRow();
    table_.text_.resize(used_);  // in place, the source's end that no cell took
    table_.row_count_ = std::max<int>(1, static_cast<int>(table_.rows_.size()));
    table_.col_count_ = std::max(1, widest_);
    WithholdingsTable built = std::move(table_);
    table_ = WithholdingsTable(limits_);
    widest_ = 0;
    in_place_ = false;
    used_ = 0;
    source_size_ = 0;
    return built;
}

std::string RangeText(const WithholdingsTable& table, int top, int left, int bottom, int right) {
    std::string text;
    for (int r = top; r <= bottom; ++r) {
        for (int c = left; c <= right; ++c) {
            if (c > left) text += '\t';
            const std::string_view cell = table.Cell(c, r);
            if (cell.find_first_of("\t\r\n\"") == std::string_view::npos) {
                text += cell;
                continue;
            }
            text += '"';
            for (const char ch : cell) {
                if (ch == '"') text += '"';
                text += ch;
            }
            text += '"';
        }
        text += "\r\n";
    }
    return text;
}

int ColumnNamed(const WithholdingsTable& table, std::string_view name) {
    for (int c = 0; c < table.ColCount(); ++c)
        if (table.Cell(c, 0) == name) return c;
    return -1;
}
