#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The withholdings: a rectangle of text cells, row 0 naming the XML elements and every further row
// one withholding. The pasted text is kept as one buffer and every cell is a view into it, so a
// paste of a million rows costs the text plus a few bytes per cell, and Cell() is O(1).
class WithholdingsTable {
  public:
    // How much one paste may hold. The defaults are what the 32-bit offsets and int counts allow;
    // tests pass small limits to reach the error paths without gigabytes of text.
    struct Limits {
        std::size_t max_text_bytes = std::numeric_limits<std::uint32_t>::max() - 1;
        int max_rows = std::numeric_limits<int>::max();
        int max_cols = std::numeric_limits<int>::max();
    };

    WithholdingsTable() = default;
    explicit WithholdingsTable(Limits limits) : limits_(limits) {}

    int ColCount() const { return col_count_; }
    int RowCount() const { return row_count_; }

    // The empty text for a cell never written since the last clear, and for any (col, row) outside
    // the table. The view stays valid until the table next changes.
    std::string_view Cell(int col, int row) const {
        if (row < 0 || col < 0 || static_cast<std::size_t>(row) >= rows_.size()) return {};
        const Row& r = rows_[static_cast<std::size_t>(row)];
        if (col >= r.cells) return {};
        const std::uint32_t begin = starts_[r.first + static_cast<std::uint32_t>(col)];
        const std::uint32_t end = starts_[r.first + static_cast<std::uint32_t>(col) + 1] - 1;
        return std::string_view(text_.data() + begin, end - begin);
    }

    // The cells of a row as they sit in the buffer, one after the other with one separator byte
    // between them (a TAB, unless ReplaceCells put another text there): a whole row in one view, for
    // hashing. Rows with the same cells give the same text, empty cells at the end aside.
    std::string_view RowText(int row) const;

    // A value below 1 gives 1; growing adds empty cells. Shrinking drops the cells that fall outside,
    // so they read empty if the table grows again.
    void SetColCount(int count);
    void SetRowCount(int count);

    // Empties every cell and shrinks the table to 1 x 1.
    void ClearGrid();

    // The paste over a given text: clears the table, then fills it from text. Lines end at CR, and
    // at an LF without a CR in front of it; blank lines take no row; the rest splits into cells at
    // TAB. A line keeps the empty cells it begins with, so every cell stays under its header; it
    // loses its blanks at the end, and those at its start up to its first TAB. The columns at the
    // left that are blank in every row (a selection begun in empty columns) are left out.
    // A cell a spreadsheet put between quotes because it holds a TAB, a line end or a quote is one
    // cell: one that begins with " and has its closing " (each "" inside is one ") just before a
    // TAB, a line end or the text's end loses its quotes and keeps its TABs and line ends; any
    // other text, quotes in it or not, splits as above.
    // Bytes are kept as they are (a NUL or any other control character stays in its cell).
    // A text beyond the limits throws UserError and leaves the table cleared, never cut short.
    void PasteText(std::string text);

    // One cell's new text, for ReplaceCells.
    struct CellEdit {
        int col;
        int row;
        std::string text;
    };
    // Gives the listed cells their new text and keeps every other cell, the counts and the row order.
    // Edits are sorted by row, then column, one per cell, each inside the table. Linear in the table's
    // size: the buffer is rebuilt once. Throws UserError, leaving the table as it was, when the new text
    // would pass the table's limits.
    void ReplaceCells(const std::vector<CellEdit>& edits);

    // Builds a table cell by cell, for cells that come one at a time (from a workbook, a CSV file or a
    // relation file) rather than as slices of one pasted text. The cells go into the same single
    // buffer and offsets as a paste, so Cell() stays O(1) and a cell costs its bytes plus one offset.
    // A row keeps its empty cells at the left (they are columns of the file); empty cells at its
    // right make no cells, and a row with no text at all takes no row, as with the paste.
    class Builder;

  private:
    // PasteText for a text in which some cell begins with a quote: one thread, the quoted cells'
    // text written over the pasted text itself.
    void PasteQuotedText(std::string text);

    // The index's allocator leaves new elements uninitialised: a paste writes every one, and zeroing
    // tens of megabytes first, on one thread, took longer than reading the paste on two.
    template <typename T>
    struct UninitializedAllocator : std::allocator<T> {
        template <typename U>
        struct rebind {
            using other = UninitializedAllocator<U>;
        };
        UninitializedAllocator() = default;
        template <typename U>
        UninitializedAllocator(const UninitializedAllocator<U>&) noexcept {}
        template <typename U>
        void construct(U* at) noexcept {
            ::new (static_cast<void*>(at)) U;
        }
        template <typename U, typename... Args>
        void construct(U* at, Args&&... args) {
            ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
        }
    };
    template <typename T>
    using Index = std::vector<T, UninitializedAllocator<T>>;

    struct Row {
        std::uint32_t first;  // index in starts_ of the row's first cell start
        std::int32_t cells;   // cells held; starts_[first + cells] is one past the last cell's end + 1
    };

    Limits limits_;
    int col_count_ = 1;
    int row_count_ = 1;
    std::string text_;
    // For each pasted row: the offset of each cell, then the offset just past the row's end plus one.
    // A cell ends one byte (its TAB) before the next one starts, so the end needs no entry of its own.
    Index<std::uint32_t> starts_;
    Index<Row> rows_;
};

class WithholdingsTable::Builder {
  public:
    explicit Builder(Limits limits = {}) : limits_(limits) {}
    // A builder that writes its cells over `source`, the text they are read from, instead of into
    // a buffer of its own: that text becomes the table's, and no second copy of it is ever held.
    // For readers whose every cell, with one separator byte after it, fits in the bytes it was read
    // from (a CSV file: unquoted cells are slices of it, quoted ones lose their quotes). A cell's
    // text passed to AppendCell may lie in Source() or elsewhere; the bytes of Source() past that
    // cell's own, and past the byte after it, are never written, so the reader may go on reading
    // them. Source() holds one spare byte past its end, for a last cell with no line end after it.
    Builder(Limits limits, std::string source);
    // The text handed to the in-place builder, as the reader reads it.
    std::string_view Source() const { return {table_.text_.data(), source_size_}; }

    // Room for this many cells, rows and bytes of text, for a reader that can count or estimate them
    // ahead: the table then grows without copies. Room never used costs address space only, never
    // touched; room too small only means the table grows as it would have.
    void Reserve(std::size_t cells, std::size_t rows, std::size_t text_bytes = 0);
    // Bytes of text the cells so far take, separators included.
    std::size_t TextBytes() const { return used_; }

    // Throws UserError when the text would pass the table's limits; what was built so far stays
    // in the builder, and no table has been touched.
    void AppendCell(std::string_view text);
    void EndRow();
    // Rows kept so far (blank ones not counted); a row not yet ended is not counted.
    int RowsKept() const { return static_cast<int>(table_.rows_.size()) - (row_open_ ? 1 : 0); }

    // The table built; an unended row is ended first. The builder is empty afterwards.
    WithholdingsTable Finish();

  private:
    void Open();
    // Drops the text from `size` on: the cells of a blank row, the empty cells at a row's right.
    void CutText(std::size_t size);

    Limits limits_;
    WithholdingsTable table_{limits_};
    bool in_place_ = false;
    std::size_t used_ = 0;         // bytes of the table's text written so far
    std::size_t source_size_ = 0;  // in place: the source's size, which the cells overwrite
    bool row_open_ = false;
    std::uint32_t row_text_start_ = 0;  // where the open row's text begins, to drop it if blank
    int widest_ = 0;
};

// The cells of rows top..bottom and columns left..right as a spreadsheet takes them from the
// clipboard: cells separated by TAB, each row ended by CR LF; a cell holding a TAB, a line end or a
// double quote goes between quotes, each of its quotes doubled, so the range pastes back whole (here
// too). Cells outside the table read empty.
std::string RangeText(const WithholdingsTable& table, int top, int left, int bottom, int right);

// The column whose header (first row's cell) is exactly name, or -1.
int ColumnNamed(const WithholdingsTable& table, std::string_view name);
