/*
 * Writes a laid-out book as an xlsx workbook with libxlsxwriter. BookWorkbookBytes has the library
 * write to a ScratchFile, closes it, reads it back and returns its bytes, which go to the real
 * path by WriteFileAtomically. WriteSheet goes down the sheet with one row counter, from the title
 * to the signature, and may not return to an earlier row, since in constant-memory mode that row
 * has left memory. SheetWriter turns the library's error codes into a UserError that names the row
 * and column. WriteBookFiles makes the workbook in a second thread while the PDF is drawn.
 */
#include "libros/BookWorkbook.h"

#include <xlsxwriter.h>

#ifndef _WIN32
#include <locale.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/UserError.h"
#include "files/AtomicFile.h"
#include "files/FileSystem.h"
#include "libros/BookPdf.h"

namespace {

constexpr lxw_row_t kFirstHeaderRow = 5;  // title, company, RIF, period, a blank row
constexpr std::size_t kSummaryConceptColumns = 4;

std::string FromPath(const std::filesystem::path& path) {
    // u8string gives UTF-8 on every platform, but in char8_t, which std::string does not take
    // without this copy.
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// libxlsxwriter writes only to a path of its own; its file goes to the system's temporary folder,
// under a name no other run takes, and is removed whatever happens.
class ScratchFile {
  public:
    ScratchFile() {
        // Workbooks may be made in several threads at once, so the counter is atomic; process
        // number, counter and clock together tell the names apart.
        static std::atomic<unsigned> counter{0};
        std::error_code error;
        folder_ = std::filesystem::temp_directory_path(error);
        if (error) folder_ = ".";
        const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
        path_ = folder_ / ("morvak-libro-" + std::to_string(ProcessNumber()) + "-" +
                           std::to_string(counter.fetch_add(1)) + "-" + std::to_string(now) + ".xlsx");
    }
    ~ScratchFile() {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    std::string path() const { return FromPath(path_); }
    std::string folder() const { return FromPath(folder_); }

  private:
    std::filesystem::path folder_, path_;
};

// The file and zip codes come from files the library makes in the scratch folder, so the message
// names that folder and not the book's.
std::string LibraryReason(lxw_error error, const std::string& scratch_folder) {
    switch (error) {
        case LXW_ERROR_MEMORY_MALLOC_FAILED:
            return "no hay memoria suficiente";
        case LXW_ERROR_CREATING_XLSX_FILE:
        case LXW_ERROR_CREATING_TMPFILE:
        case LXW_ERROR_READING_TMPFILE:
        case LXW_ERROR_ZIP_FILE_OPERATION:
        case LXW_ERROR_ZIP_FILE_ADD:
        case LXW_ERROR_ZIP_CLOSE:
            return "no se pudo escribir en la carpeta temporal " + scratch_folder +
                   " (¿queda espacio en el disco?)";
        default:
            return std::string("la biblioteca de hojas de cálculo falló (") + lxw_strerror(error) + ")";
    }
}

// Debian's libxlsxwriter writes numbers with printf, which follows the locale: under a Spanish one
// (the desktop program's, set by Qt) 1234.56 would go into the file as "1234,56", which no
// spreadsheet reads as a number. The C locale's numbers for this thread while the workbook is
// written. The Windows build converts numbers by its own code, which no locale changes.
class CNumbersInThisThread {
  public:
#ifndef _WIN32
    // When newlocale fails, c_ is null and the thread keeps its locale. The object must be made in
    // the thread that writes, since uselocale changes that thread alone.
    CNumbersInThisThread() : c_(newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr))) {
        if (c_) previous_ = uselocale(c_);
    }
    ~CNumbersInThisThread() {
        if (!c_) return;
        // The old locale goes back first: a locale still in use must not be freed.
        uselocale(previous_);
        freelocale(c_);
    }

  private:
    locale_t c_;
    locale_t previous_ = nullptr;
#endif
};

// The workbook owns these formats, so the pointers hold until it is closed.
struct Formats {
    lxw_format* title;
    lxw_format* bold;
    lxw_format* group;
    lxw_format* header;
    lxw_format* text;
    lxw_format* date;
    lxw_format* amount;
    lxw_format* whole;
    lxw_format* total_text;
    lxw_format* total_amount;
    lxw_format* total_whole;
    lxw_format* signature;
};

Formats MakeFormats(lxw_workbook* workbook) {
    auto add = [&](auto&& setup) {
        lxw_format* format = workbook_add_format(workbook);
        setup(format);
        return format;
    };
    Formats f{};
    f.title = add([](lxw_format* x) {
        format_set_bold(x);
        format_set_font_size(x, 14);
    });
    f.bold = add([](lxw_format* x) { format_set_bold(x); });
    f.group = add([](lxw_format* x) {
        format_set_bold(x);
        format_set_align(x, LXW_ALIGN_CENTER);
        format_set_align(x, LXW_ALIGN_VERTICAL_CENTER);
        format_set_border(x, LXW_BORDER_THIN);
        format_set_bg_color(x, 0xD9D9D9);
        format_set_text_wrap(x);
    });
    f.header = f.group;
    f.text = add([](lxw_format*) {});
    f.date = add([](lxw_format* x) { format_set_num_format(x, "dd/mm/yyyy"); });
    f.amount = add([](lxw_format* x) { format_set_num_format(x, "#,##0.00"); });
    f.whole = add([](lxw_format* x) { format_set_num_format(x, "0"); });
    auto total = [](lxw_format* x) {
        format_set_bold(x);
        format_set_top(x, LXW_BORDER_THIN);
    };
    f.total_text = add(total);
    f.total_amount = add([&](lxw_format* x) {
        total(x);
        format_set_num_format(x, "#,##0.00");
    });
    f.total_whole = add([&](lxw_format* x) {
        total(x);
        format_set_num_format(x, "0");
    });
    f.signature = add([](lxw_format* x) { format_set_top(x, LXW_BORDER_THIN); });
    return f;
}

class SheetWriter {
  public:
    SheetWriter(lxw_worksheet* sheet, const Formats& formats, const std::string& target)
        : sheet_(sheet), f_(formats), target_(target) {}

    // The library counts rows and columns from 0 and the user from 1, so row 7, column 2 is
    // reported as fila 8, columna 3.
    void Check(lxw_error error, lxw_row_t row, lxw_col_t col) const {
        if (error == LXW_NO_ERROR) return;
        std::string reason =
            error == LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED
                ? "un texto pasa de 32.767 caracteres, lo más que una celda guarda"
                : std::string("la biblioteca de hojas de cálculo falló (") + lxw_strerror(error) + ")";
        throw UserError("No se pudo escribir el libro " + FullPath(target_) + ": en la fila " +
                        std::to_string(row + 1) + ", columna " + std::to_string(col + 1) + ", " + reason +
                        ".");
    }
    void String(lxw_row_t row, lxw_col_t col, const std::string& text, lxw_format* format) {
        Check(worksheet_write_string(sheet_, row, col, text.c_str(), format), row, col);
    }
    void Number(lxw_row_t row, lxw_col_t col, double value, lxw_format* format) {
        Check(worksheet_write_number(sheet_, row, col, value, format), row, col);
    }
    void Blank(lxw_row_t row, lxw_col_t col, lxw_format* format) {
        Check(worksheet_write_blank(sheet_, row, col, format), row, col);
    }
    void Merge(lxw_row_t row, lxw_col_t first, lxw_col_t last, const std::string& text, lxw_format* format) {
        // libxlsxwriter refuses a merge of a single cell, as when a group has one column, so that
        // is written as a plain string.
        if (first == last) return String(row, first, text, format);
        Check(worksheet_merge_range(sheet_, row, first, row, last, text.c_str(), format), row, first);
    }

    // A cell as its column shows it; bold in a totals line.
    void Cell(lxw_row_t row, lxw_col_t col, BookColumnKind kind, const BookCell& cell, bool total) {
        lxw_format* text = total ? f_.total_text : f_.text;
        lxw_format* amount = total ? f_.total_amount : f_.amount;
        switch (cell.holds()) {
            case BookCell::Holds::kText:
                return String(row, col, cell.text(), text);
            case BookCell::Holds::kDate:
                if (kind == BookColumnKind::kDate) {
                    const CalendarDate day = cell.date();
                    lxw_datetime when{day.year, day.month, day.day, 0, 0, 0};
                    Check(worksheet_write_datetime(sheet_, row, col, &when, f_.date), row, col);
                    return;
                }
                break;
            case BookCell::Holds::kNumber:
                // Amounts come in hundredths: 123456 is written as the number 1234.56, which the
                // cell's format shows with its separators and which formulas can add up. Whole
                // numbers go in undivided.
                if (kind == BookColumnKind::kAmount || kind == BookColumnKind::kPercent)
                    return Number(row, col, static_cast<double>(cell.number()) / 100, amount);
                if (kind == BookColumnKind::kWhole)
                    return Number(row, col, static_cast<double>(cell.number()),
                                  total ? f_.total_whole : f_.whole);
                break;
            case BookCell::Holds::kBlank:
                break;
        }
        // Blank cells, and values that do not suit their column, end here. In a totals line they
        // still get the format, so that the border above it has no gaps.
        if (total) Blank(row, col, text);
    }

  private:
    lxw_worksheet* sheet_;
    const Formats& f_;
    const std::string& target_;
};

std::size_t GroupDepth(const BookDocument& book) {
    std::size_t depth = 0;
    for (const BookColumn& column : book.columns) depth = std::max(depth, column.groups.size());
    return depth;
}

// Whether columns a and b share their group headers down to level (inclusive).
bool SameGroups(const BookColumn& a, const BookColumn& b, std::size_t level) {
    if (a.groups.size() <= level || b.groups.size() <= level) return false;
    return std::equal(a.groups.begin(), a.groups.begin() + static_cast<std::ptrdiff_t>(level) + 1,
                      b.groups.begin());
}

void WriteSheet(const BookDocument& book, lxw_worksheet* sheet, const Formats& f, const std::string& target) {
    SheetWriter w(sheet, f, target);
    const auto columns = static_cast<lxw_col_t>(book.columns.size());

    // Widths are kept between 4 and 60 characters, then widened a little: 20 gives 23, 2 gives 5.4
    // and 100 gives 67.
    for (lxw_col_t c = 0; c < columns; ++c)
        worksheet_set_column(sheet, c, c, std::clamp(book.columns[c].width, 4, 60) * 1.1 + 1, nullptr);

    w.String(0, 0, book.title, f.title);
    w.String(1, 0, book.companyName, f.bold);
    w.String(2, 0, "RIF: " + book.companyRif, f.text);
    w.String(3, 0, "Período: " + book.periodInWords, f.text);

    // The group headers, a row per level, then the columns' own headers. Each row is written whole
    // before the next: in constant-memory mode a row once left is on disk.
    const std::size_t depth = GroupDepth(book);
    // Counted from 0. With two group levels they take rows 5 and 6, the column headers row 7, and
    // the lines of the book start on row 8.
    lxw_row_t row = kFirstHeaderRow;
    for (std::size_t level = 0; level < depth; ++level, ++row) {
        for (lxw_col_t c = 0; c < columns;) {
            lxw_col_t last = c;
            while (last + 1 < columns && SameGroups(book.columns[c], book.columns[last + 1], level)) ++last;
            if (book.columns[c].groups.size() > level) {
                w.Merge(row, c, last, book.columns[c].groups[level], f.group);
            } else {
                // Without this the grey band would have a hole over a column that has no group at
                // this level.
                w.Blank(row, c, f.header);
            }
            c = last + 1;
        }
    }
    for (lxw_col_t c = 0; c < columns; ++c) w.String(row, c, book.columns[c].header, f.header);
    // Set while row is still the current one; after the next row is begun the library can no
    // longer change it.
    worksheet_set_row(sheet, row, 30, nullptr);
    worksheet_repeat_rows(sheet, kFirstHeaderRow, row);
    ++row;
    worksheet_freeze_panes(sheet, row, 0);

    for (std::size_t i = 0; i < book.RowCount(); ++i, ++row) {
        const auto cells = book.Row(i);
        const BookRowKind kind = book.RowKind(i);
        if (kind == BookRowKind::kHeading) {
            if (columns > 0) w.String(row, 0, cells[0].text(), f.bold);
            continue;
        }
        for (lxw_col_t c = 0; c < columns; ++c)
            w.Cell(row, c, book.columns[c].kind, cells[c], kind == BookRowKind::kSubtotal);
    }
    if (!book.totals.empty()) {
        for (lxw_col_t c = 0; c < columns && c < book.totals.size(); ++c)
            w.Cell(row, c, book.columns[c].kind, book.totals[c], true);
        ++row;
    }

    // The summary: the concept across the first columns, its amounts in the columns after them.
    std::size_t amounts = 0;
    for (const BookSummarySection& section : book.summary)
        amounts = std::max(amounts, section.headers.size());
    // The concept gets up to four columns, fewer when the amounts need the room, and at least one.
    // With 3 amounts, 20 columns give 4, 5 columns give 2, and 2 columns give 1. The inner min
    // keeps the unsigned subtraction from wrapping when there are more amounts than columns.
    const std::size_t concept_columns = std::max<std::size_t>(
        1, std::min(kSummaryConceptColumns, book.columns.size() - std::min(book.columns.size(), amounts)));
    const auto concept_last = static_cast<lxw_col_t>(concept_columns - 1);
    for (const BookSummarySection& section : book.summary) {
        row += 1;
        w.String(row++, 0, section.title, f.bold);
        if (!section.headers.empty()) {
            for (std::size_t h = 0; h < section.headers.size(); ++h)
                w.String(row, static_cast<lxw_col_t>(concept_last + 1 + h), section.headers[h], f.header);
            ++row;
        }
        for (const BookSummaryLine& line : section.lines) {
            w.Merge(row, 0, concept_last, line.label, line.emphasised ? f.bold : f.text);
            for (std::size_t a = 0; a < line.amounts.size(); ++a) {
                if (!line.amounts[a]) continue;
                w.Number(row, static_cast<lxw_col_t>(concept_last + 1 + a),
                         static_cast<double>(*line.amounts[a]) / 100,
                         line.emphasised ? f.total_amount : f.amount);
            }
            ++row;
        }
    }

    if (!book.signatureCaption.empty()) {
        // Three blank rows to sign in; the signature line itself is the top border of the
        // caption's format.
        row += 3;
        w.Merge(row, 0, concept_last, book.signatureCaption, f.signature);
    }
}

}  // namespace

// path serves the error messages alone; nothing is written there by this function.
std::string BookWorkbookBytes(const BookDocument& book, const std::string& path) {
    // Made first and so destroyed last: it covers the closing of the workbook as well, also when
    // an exception unwinds.
    [[maybe_unused]] const CNumbersInThisThread c_numbers;
    ScratchFile scratch;
    {
        // Both strings are declared before the workbook because options.tmpdir points into
        // scratch_folder, which the library may use until the close.
        const std::string scratch_path = scratch.path(), scratch_folder = scratch.folder();
        lxw_workbook_options options{};
        // A finished row goes to a temporary file in tmpdir, so memory does not grow with the
        // book's rows; the price is the strict order of rows in WriteSheet.
        options.constant_memory = LXW_TRUE;
        options.tmpdir = const_cast<char*>(scratch_folder.c_str());
        std::unique_ptr<lxw_workbook, void (*)(lxw_workbook*)> workbook(
            workbook_new_opt(scratch_path.c_str(), &options), [](lxw_workbook* w) {
                if (w) workbook_close(w);  // unwinding: the scratch file is removed all the same
            });
        if (!workbook) {
            throw UserError("No se pudo escribir el libro " + FullPath(path) + ": " +
                            LibraryReason(LXW_ERROR_MEMORY_MALLOC_FAILED, scratch_folder) + ".");
        }
        std::string sheet_name = book.title;
        // Excel takes at most 31 characters in a sheet's name and not all signs, / and ? among
        // those refused; a title that breaks these rules gives way to "Libro".
        if (sheet_name.empty() ||
            workbook_validate_sheet_name(workbook.get(), sheet_name.c_str()) != LXW_NO_ERROR)
            sheet_name = "Libro";
        lxw_worksheet* sheet = workbook_add_worksheet(workbook.get(), sheet_name.c_str());
        if (!sheet) {
            throw UserError("No se pudo escribir el libro " + FullPath(path) + ": " +
                            LibraryReason(LXW_ERROR_MEMORY_MALLOC_FAILED, scratch_folder) + ".");
        }
        lxw_doc_properties properties{};
        std::string title = book.title + " " + book.periodInWords, company = book.companyName;
        properties.title = title.data();
        properties.company = company.data();
        workbook_set_properties(workbook.get(), &properties);

        worksheet_set_landscape(sheet);
        worksheet_set_paper(sheet, 1);  // letter, as the printed book
        // One page wide and as many high as needed, so the columns are not split between sheets of
        // paper.
        worksheet_fit_to_pages(sheet, 1, 0);
        worksheet_set_margins(sheet, 0.4, 0.4, 0.5, 0.6);
        worksheet_set_footer(sheet, "&CFolio &P");

        WriteSheet(book, sheet, MakeFormats(workbook.get()), path);

        // workbook_close frees the workbook even when it fails, so release keeps the deleter from
        // closing it again. The xlsx file is put together here, so a full disk may show at this
        // point.
        const lxw_error closed = workbook_close(workbook.release());
        if (closed != LXW_NO_ERROR)
            throw UserError("No se pudo escribir el libro " + FullPath(path) + ": " +
                            LibraryReason(closed, scratch_folder) + ".");
    }
    int error = 0;
    // Read after the block, when the workbook is closed and the file complete, and before scratch
    // removes it.
    std::optional<std::string> bytes = ReadWholeFile(scratch.path(), &error);
    if (!bytes) {
        throw UserError("No se pudo escribir el libro " + FullPath(path) +
                        ": no se pudo leer el archivo temporal " + scratch.path() + " (" +
                        SystemErrorText(error) + ").");
    }
    return std::move(*bytes);
}

void WriteBookWorkbook(const BookDocument& book, const std::string& path) {
    // The bytes are complete before the file at path is touched, so a failure in making them
    // leaves it as it was.
    WriteFileAtomically(path, BookWorkbookBytes(book, path));
}

void WriteBookFiles(const BookDocument& book, const std::string& workbook_path, const std::string& pdf_path) {
    // launch::async gives the task its own thread; a deferred one would wait for get(). The lambda
    // holds references to the arguments, which stay good because the future waits for its thread
    // before this function ends.
    std::future<std::string> workbook =
        std::async(std::launch::async, [&] { return BookWorkbookBytes(book, workbook_path); });
    WriteBookPdf(book, pdf_path);  // on a failure the future's end waits for the workbook's thread
    // get() throws again here what the thread threw, and the PDF is then already at its path. If
    // the PDF failed, this line is not reached and no workbook is written.
    WriteFileAtomically(workbook_path, workbook.get());
}
