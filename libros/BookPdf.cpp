/*
 * Draws a laid-out book as a PDF by running the same Layout twice: once without a document, to
 * learn the number of pages, then with one, so that "Folio n de m" can be printed from page 1. A
 * cursor goes down the page through rows, totals, summary and signature, and a new page is opened
 * when the next piece does not fit. Both runs must move the cursor alike, so drawing depends on
 * doc_ while the steps of y_ do not. The drawing run fills parts of kPagesPerPart pages, each
 * saved and handed to PdfJoin before the next is begun.
 */
#include "libros/BookPdf.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "files/AtomicFile.h"
#include "fiscal/Dates.h"
#include "fiscal/Decimal.h"
#include "pdf/PdfDocument.h"
#include "pdf/PdfJoin.h"

namespace {

using Face = PdfDocument::Face;
using Align = PdfDocument::Align;

constexpr double kMargin = 28;
// The page's sides change places when it is turned. With letter paper of 612 by 792 points that
// gives a width of 792 - 56 = 736 and a top of 612 - 28 = 584.
constexpr double kWidth = PdfDocument::kPageHeight - 2 * kMargin;  // landscape
constexpr double kTop = PdfDocument::kPageWidth - kMargin;
constexpr double kBottom = kMargin;
constexpr double kCellSize = 6.5;
constexpr double kHeaderSize = 6.5;
constexpr double kRowHeight = 9.5;
constexpr double kGroupHeight = 10;
constexpr double kHeaderLineHeight = 7.5;
constexpr double kPad = 2;
constexpr double kPageHeaderHeight = 52;
constexpr double kSummaryRowHeight = 11;
constexpr double kSummarySize = 7.5;
constexpr double kSignatureHeight = 60;
// Pages per part: each part is a whole PDF in memory until it joins the rest.
constexpr int kPagesPerPart = 100;

std::string CellText(const BookCell& cell, BookColumnKind kind) {
    switch (cell.holds()) {
        case BookCell::Holds::kText:
            return cell.text();
        case BookCell::Holds::kDate:
            return kind == BookColumnKind::kDate ? DayMonthYear(cell.date()) : std::string();
        case BookCell::Holds::kNumber:
            if (kind == BookColumnKind::kAmount || kind == BookColumnKind::kPercent)
                return FormatVenezuelan(cell.number());
            // Amounts are held in hundredths and whole numbers in units, so 7 is passed as 700 to
            // be on the scale of the formatter.
            if (kind == BookColumnKind::kWhole) return FormatPlain(cell.number() * 100);
            return {};
        case BookCell::Holds::kBlank:
            return {};
    }
    return {};
}

bool RightAligned(BookColumnKind kind) {
    return kind == BookColumnKind::kAmount || kind == BookColumnKind::kPercent ||
           kind == BookColumnKind::kWhole;
}

// Draws the book's pages onto the documents it is given, or only counts them: the page count goes
// on every page ("Folio n de m"), so the layout runs once to count and once to draw.
class Layout {
  public:
    // book and measure are kept by reference and must outlive the Layout. What is worked out here
    // (places, widths, wrapped headers, header height) serves both runs unchanged, so they break
    // pages at the same rows.
    Layout(const BookDocument& book, const PdfDocument& measure) : book_(book), measure_(measure) {
        double total = 0;
        for (const BookColumn& column : book.columns) total += std::max(column.width, 1);
        double x = kMargin;
        for (const BookColumn& column : book.columns) {
            // The columns share the full width by their relative widths, a zero counting as 1:
            // widths 10, 0 and 9 add up to 20, and on 736 points give 368, 36.8 and 331.2.
            const double width = total > 0 ? kWidth * std::max(column.width, 1) / total : 0;
            x_.push_back(x);
            widths_.push_back(width);
            x += width;
        }
        for (const BookColumn& column : book.columns) depth_ = std::max(depth_, column.groups.size());
        std::size_t lines = 1;
        for (std::size_t c = 0; c < book.columns.size(); ++c) {
            headers_.push_back(
                measure_.Wrap(book.columns[c].header, kHeaderSize, widths_[c] - 2 * kPad, Face::kBold));
            if (headers_.back().empty()) headers_.back().emplace_back();
            lines = std::max(lines, headers_.back().size());
        }
        header_height_ = static_cast<double>(lines) * kHeaderLineHeight + 2 * kPad;
    }

    // Lays out the whole book; doc(page) gives the document page `page` (from 1) goes on, or null
    // to count only. Returns the pages.
    int Run(int pages, std::function<PdfDocument*(int)> doc_for) {
        pages_ = pages;
        page_ = 0;
        doc_ = nullptr;
        doc_for_ = std::move(doc_for);
        NewPage(true);
        for (std::size_t i = 0; i < book_.RowCount(); ++i) {
            // A row that ends exactly on the margin still fits: 37.5 - 9.5 = 28. CloseTable goes
            // first because it draws down to the current y_ on the current doc_, and NewPage
            // replaces both.
            if (y_ - kRowHeight < kBottom) {
                CloseTable();
                NewPage(true);
            }
            DrawRow(book_.Row(i), book_.RowKind(i));
        }
        if (!book_.totals.empty()) {
            if (y_ - kRowHeight < kBottom) {
                CloseTable();
                NewPage(true);
            }
            DrawRow(book_.totals, BookRowKind::kSubtotal);
        }
        CloseTable();
        Summary();
        return page_;
    }

  private:
    void NewPage(bool with_table) {
        // Counted up before doc_for_ is asked, so pages go from 1. That call may save and free the
        // part that held the last page, so nothing may be drawn on the old doc_ after it.
        ++page_;
        doc_ = doc_for_(page_);
        y_ = kTop;
        if (doc_) {
            doc_->AddLandscapePage();
            doc_->Text(kMargin, y_ - 11, book_.title, 11, Face::kBold);
            doc_->Text(kMargin + kWidth, y_ - 11,
                       "Folio " + std::to_string(page_) + " de " + std::to_string(pages_), 8, Face::kRegular,
                       Align::kRight);
            doc_->Text(kMargin, y_ - 24, book_.companyName, 9, Face::kBold);
            doc_->Text(kMargin, y_ - 35, "RIF: " + book_.companyRif, 8);
            doc_->Text(kMargin, y_ - 46, "Período: " + book_.periodInWords, 8);
        }
        y_ -= kPageHeaderHeight;
        table_top_ = y_;
        in_table_ = with_table;
        if (with_table) ColumnHeaders();
    }

    void ColumnHeaders() {
        const std::size_t columns = book_.columns.size();
        // Neighbouring columns with the same groups share one box per level: with groups A/B, A/B
        // and A/C, level 0 gets one box over three columns and level 1 a box over two and another
        // over one. A column without a group at a level leaves a gap there.
        for (std::size_t level = 0; level < depth_; ++level) {
            for (std::size_t c = 0; c < columns;) {
                std::size_t last = c;
                while (last + 1 < columns && SameGroups(c, last + 1, level)) ++last;
                if (doc_ && book_.columns[c].groups.size() > level) {
                    const double x = x_[c], w = x_[last] + widths_[last] - x_[c];
                    doc_->Shade(x, y_ - kGroupHeight, w, kGroupHeight, 0.88);
                    doc_->Box(x, y_ - kGroupHeight, w, kGroupHeight);
                    doc_->Text(x + w / 2, y_ - kGroupHeight + 3,
                               Fit(book_.columns[c].groups[level], kHeaderSize, w - 2 * kPad, Face::kBold),
                               kHeaderSize, Face::kBold, Align::kCenter);
                }
                c = last + 1;
            }
            y_ -= kGroupHeight;
        }
        if (doc_) {
            for (std::size_t c = 0; c < columns; ++c) {
                doc_->Shade(x_[c], y_ - header_height_, widths_[c], header_height_, 0.88);
                doc_->Box(x_[c], y_ - header_height_, widths_[c], header_height_);
                double line_y = y_ - kPad - kHeaderSize;
                for (const std::string& line : headers_[c]) {
                    doc_->Text(x_[c] + widths_[c] / 2, line_y, line, kHeaderSize, Face::kBold,
                               Align::kCenter);
                    line_y -= kHeaderLineHeight;
                }
            }
        }
        y_ -= header_height_;
        run_top_ = y_;
        runs_.clear();
    }

    bool SameGroups(std::size_t a, std::size_t b, std::size_t level) const {
        const auto& ga = book_.columns[a].groups;
        const auto& gb = book_.columns[b].groups;
        // std::equal reads level + 1 entries of gb without knowing its size, so both lengths are
        // checked first. The whole path is compared, so equal names under different parents are
        // not joined.
        if (ga.size() <= level || gb.size() <= level) return false;
        return std::equal(ga.begin(), ga.begin() + static_cast<std::ptrdiff_t>(level) + 1, gb.begin());
    }

    void DrawRow(std::span<const BookCell> cells, BookRowKind kind) {
        if (doc_) {
            const double baseline = y_ - kRowHeight + 2.5;
            if (kind == BookRowKind::kHeading) {
                // A heading runs across the columns: their lines stop above it and go on below.
                if (run_top_ > y_) runs_.push_back({run_top_, y_});
                // With the rows' top at 500 and a heading at 481, the stretch from 500 to 481 is
                // kept and the next starts at 471.5. A heading right under the headers has nothing
                // above it to keep.
                run_top_ = y_ - kRowHeight;
                doc_->Line(kMargin, y_ - kRowHeight, kMargin, y_, 0.4);
                doc_->Line(kMargin + kWidth, y_ - kRowHeight, kMargin + kWidth, y_, 0.4);
                if (!cells.empty())
                    doc_->Text(kMargin + kPad, baseline, Fit(cells[0].text(), kCellSize, kWidth, Face::kBold),
                               kCellSize, Face::kBold);
            } else {
                const Face face = kind == BookRowKind::kSubtotal ? Face::kBold : Face::kRegular;
                if (kind == BookRowKind::kSubtotal) doc_->Line(kMargin, y_, kMargin + kWidth, y_, 0.8);
                for (std::size_t c = 0; c < cells.size() && c < book_.columns.size(); ++c) {
                    const BookColumnKind column = book_.columns[c].kind;
                    const std::string text = CellText(cells[c], column);
                    if (text.empty()) continue;
                    const double room = widths_[c] - 2 * kPad;
                    if (RightAligned(column)) {
                        // Figures are never cut: a wide one is drawn smaller.
                        double size = kCellSize;
                        const double width = measure_.TextWidth(text, size, face);
                        // Width grows in step with size, so room / width is the factor: 50 points
                        // of text in a room of 40 go from 6.5 to 6.5 * 40 / 50 = 5.2. The size
                        // does not go below 3.
                        if (width > room && width > 0) size = std::max(3.0, size * room / width);
                        doc_->Text(x_[c] + widths_[c] - kPad, baseline, text, size, face, Align::kRight);
                    } else {
                        doc_->Text(x_[c] + kPad, baseline, Fit(text, kCellSize, room, face), kCellSize, face);
                    }
                }
            }
            doc_->Line(kMargin, y_ - kRowHeight, kMargin + kWidth, y_ - kRowHeight, 0.2);
        }
        // Outside the test on doc_: the counting run must come down by the same height, or its
        // page total would differ from the pages drawn.
        y_ -= kRowHeight;
    }

    // The columns' lines down the page's rows.
    void CloseTable() {
        if (!in_table_) return;
        in_table_ = false;
        if (!doc_ || book_.columns.empty()) return;
        if (run_top_ > y_) runs_.push_back({run_top_, y_});
        for (const auto& [top, bottom] : runs_) {
            for (std::size_t c = 0; c < book_.columns.size(); ++c) doc_->Line(x_[c], top, x_[c], bottom, 0.4);
            doc_->Line(kMargin + kWidth, top, kMargin + kWidth, bottom, 0.4);
        }
    }

    void Summary() {
        for (const BookSummarySection& section : book_.summary) {
            // A section's title stays with its header and first line.
            Room(kSummaryRowHeight * 3 + 8);
            y_ -= 8;
            const double amount_width = 95;
            // The concept takes what the amounts, 95 each, leave of the width, but at most 55 %:
            // on 736 points four headers leave 736 - 380 = 356, while three would leave 451 and
            // the concept is held to 404.8.
            const double concept_width =
                std::min(kWidth * 0.55, kWidth - amount_width * section.headers.size());
            if (doc_) doc_->Text(kMargin, y_ - 8, section.title, 8.5, Face::kBold);
            y_ -= kSummaryRowHeight + 2;
            auto amount_x = [&](std::size_t a) { return kMargin + concept_width + amount_width * (a + 1); };
            // Without headers no row is used up; the test also keeps size() - 1 below from
            // wrapping round at zero.
            if (!section.headers.empty()) {
                if (doc_) {
                    for (std::size_t h = 0; h < section.headers.size(); ++h)
                        doc_->Text(amount_x(h) - kPad, y_ - 8,
                                   Fit(section.headers[h], kSummarySize, amount_width, Face::kBold),
                                   kSummarySize, Face::kBold, Align::kRight);
                    doc_->Line(kMargin, y_ - kSummaryRowHeight, amount_x(section.headers.size() - 1),
                               y_ - kSummaryRowHeight, 0.5);
                }
                y_ -= kSummaryRowHeight;
            }
            for (const BookSummaryLine& line : section.lines) {
                Room(kSummaryRowHeight);
                const Face face = line.emphasised ? Face::kBold : Face::kRegular;
                if (doc_) {
                    doc_->Text(kMargin + kPad, y_ - 8,
                               Fit(line.label, kSummarySize, concept_width - 2 * kPad, face), kSummarySize,
                               face);
                    for (std::size_t a = 0; a < line.amounts.size(); ++a) {
                        if (!line.amounts[a]) continue;
                        doc_->Text(amount_x(a) - kPad, y_ - 8, FormatVenezuelan(*line.amounts[a]),
                                   kSummarySize, face, Align::kRight);
                    }
                }
                y_ -= kSummaryRowHeight;
            }
        }
        if (!book_.signatureCaption.empty()) {
            Room(kSignatureHeight);
            // The 60 asked of Room are used as 48 of space to sign above the line and 12 for the
            // caption under it.
            y_ -= kSignatureHeight - 12;
            const double width = 240, x = kMargin + (kWidth - width) / 2;
            if (doc_) {
                doc_->Line(x, y_, x + width, y_, 0.6);
                doc_->Text(x + width / 2, y_ - 9, Fit(book_.signatureCaption, 8, kWidth, Face::kRegular), 8,
                           Face::kRegular, Align::kCenter);
            }
            y_ -= 12;
        }
    }

    // A new page (without the columns' headers) unless height fits under the cursor.
    void Room(double height) {
        if (y_ - height < kBottom) NewPage(false);
    }

    std::string Fit(const std::string& text, double size, double width, Face face) const {
        if (measure_.TextWidth(text, size, face) <= width) return text;
        std::string cut = text;
        while (!cut.empty()) {
            // Back one UTF-8 character.
            std::size_t end = cut.size() - 1;
            while (end > 0 && (static_cast<unsigned char>(cut[end]) & 0xC0) == 0x80) --end;
            // In "año", once the o is gone, the last byte is the second half of ñ; the walk back
            // steps over it to the first, so both go together and "a" is left.
            cut.resize(end);
            while (!cut.empty() && cut.back() == ' ') cut.pop_back();
            if (measure_.TextWidth(cut + "…", size, face) <= width) return cut + "…";
        }
        return {};
    }

    const BookDocument& book_;
    const PdfDocument& measure_;
    std::vector<double> x_, widths_;
    std::vector<std::vector<std::string>> headers_;
    std::size_t depth_ = 0;
    double header_height_ = 0;

    std::function<PdfDocument*(int)> doc_for_;
    PdfDocument* doc_ = nullptr;
    int pages_ = 0, page_ = 0;
    // y_ is the cursor, the top of the next thing to draw; PDF heights grow upwards, so moving
    // down the page subtracts. run_top_ is where the open stretch of column lines began.
    double y_ = 0, table_top_ = 0, run_top_ = 0;
    std::vector<std::pair<double, double>> runs_;  // stretches of rows the columns' lines go down
    bool in_table_ = false;
};

}  // namespace

void WriteBookPdf(const BookDocument& book, ByteSink& sink) {
    const PdfDocument measure;
    Layout layout(book, measure);
    const int pages = layout.Run(0, [](int) -> PdfDocument* { return nullptr; });

    const std::string title = book.title + " " + book.periodInWords;
    PdfJoin join(sink, title);
    std::unique_ptr<PdfDocument> part;
    int part_number = 0;
    // Saves the part under way and adds it to the join; with none, nothing happens. The
    // PdfDocument is freed before Add, so it and the join's work on its bytes are not in memory
    // together.
    auto flush = [&] {
        if (!part) return;
        StringSink bytes;
        part->Save(bytes);
        part.reset();
        join.Add(bytes.text, "la parte " + std::to_string(part_number) + " del libro");
    };
    layout.Run(pages, [&](int) {
        // Layout asks once per page, before adding it, so Pages() counts the pages already there:
        // page 101 finds 100 and starts part 2. A book of 250 pages makes parts of 100, 100 and
        // 50.
        if (!part || part->Pages() == kPagesPerPart) {
            flush();
            part = std::make_unique<PdfDocument>();
            part->SetTitle(title);
            ++part_number;
        }
        return part.get();
    });
    // The last part has no later page to push it out. A book without rows still has one page, so
    // there is a part to join.
    flush();
    join.Finish();
}

void WriteBookPdf(const BookDocument& book, const std::string& path) {
    WriteFileAtomically(path, [&](ByteSink& sink) { WriteBookPdf(book, sink); });
}
