#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/ByteSink.h"

// Our layer over the PDF library (libharu): the few things a printed form needs. Pages are US Letter,
// coordinates in points from the bottom left. Text is UTF-8 and is drawn with the standard Helvetica
// faces in the Windows code page (WinAnsiEncoding), which cover Spanish and need no font in the file;
// a character outside the code page is drawn as '?'. Text stays text: a reader can copy and search it.
class PdfDocument {
  public:
    enum class Face { kRegular, kBold };
    enum class Align { kLeft, kRight, kCenter };

    static constexpr double kPageWidth = 612;
    static constexpr double kPageHeight = 792;

    // Throws UserError when the library cannot start (no memory).
    PdfDocument();
    ~PdfDocument();
    PdfDocument(const PdfDocument&) = delete;
    PdfDocument& operator=(const PdfDocument&) = delete;

    // Title and creation time of the document's information (year, month, day, hour, minute, second).
    void SetTitle(std::string_view utf8);
    void SetCreated(int year, int month, int day, int hour, int minute, int second);

    void AddPage();
    // A page turned on its side, kPageHeight wide and kPageWidth high: for forms of many columns.
    void AddLandscapePage();
    int Pages() const { return pages_; }

    // Text with its baseline at y; x is its left end, right end or middle by align.
    void Text(double x, double y, std::string_view utf8, double size, Face face = Face::kRegular,
              Align align = Align::kLeft);
    double TextWidth(std::string_view utf8, double size, Face face = Face::kRegular) const;
    // The text broken at blanks into lines no wider than width (a word wider than width is cut).
    std::vector<std::string> Wrap(std::string_view utf8, double size, double width,
                                  Face face = Face::kRegular) const;

    void Line(double x1, double y1, double x2, double y2, double width = 0.5);
    void Box(double x, double y, double w, double h, double width = 0.5);
    // A filled box in a shade of grey (0 black, 1 white), for a header row.
    void Shade(double x, double y, double w, double h, double grey);

    // The document's bytes, compressed. Throws UserError when the library failed at any step.
    void Save(ByteSink& sink);

    struct Library;  // the library's handles; public only so its error callback may name it

  private:
    std::unique_ptr<Library> lib_;
    int pages_ = 0;
};

// The Windows code page's bytes of a UTF-8 text, '?' for what it lacks: text as the documents carry it.
std::string PdfCodePage(std::string_view utf8);
