/*
 * Draws text, lines and boxes on Letter pages through libharu and hands the finished bytes to a
 * sink. The library's handles, the current page and the first error live in one Library object
 * that the drawing methods share. Drawing goes to the page added last, and a first drawing without
 * a page adds a portrait one. Library failures after construction do not interrupt the caller:
 * OnError records them and Save throws, so a document counts as good only once Save returns.
 */
#include "pdf/PdfDocument.h"

#include <hpdf.h>

#include <cstdio>

#include "common/TextEncoding.h"
#include "common/UserError.h"

// The document owns its pages and fonts, so these pointers are borrowed and end with HPDF_Free.
struct PdfDocument::Library {
    HPDF_Doc doc = nullptr;
    HPDF_Page page = nullptr;
    HPDF_Font regular = nullptr;
    HPDF_Font bold = nullptr;
    // The page's font and size as last set: set again only when they change, for a page sets them
    // for almost every text it draws, and each setting costs the library as much as the text.
    HPDF_Font font = nullptr;
    // Has meaning only while font is set; AddPage clears font alone.
    double size = 0;
    // The library reports errors through a callback; the first is kept and thrown at Save, since an
    // exception must not cross the library's C frames.
    HPDF_STATUS error = HPDF_OK;
    HPDF_STATUS detail = 0;

    HPDF_Font FontOf(Face face) const { return face == Face::kBold ? bold : regular; }
};

namespace {

// data is the Library pointer given to HPDF_New. Later errors are dropped, since they may only
// follow from the first.
void OnError(HPDF_STATUS error, HPDF_STATUS detail, void* data) {
    auto* lib = static_cast<PdfDocument::Library*>(data);
    if (lib->error == HPDF_OK) {
        lib->error = error;
        lib->detail = detail;
    }
}

}  // namespace

// Text that converts whole takes the short way; otherwise it goes character by character, so one
// foreign character costs only itself: "A→B" becomes "A?B". Where DecodeUtf8 reports 0 bytes used,
// one byte is stepped over, which keeps the loop moving.
std::string PdfCodePage(std::string_view utf8) {
    if (auto direct = Utf8ToCp1252(utf8)) return *direct;
    std::string out;
    for (std::size_t at = 0; at < utf8.size();) {
        char32_t cp = 0;
        const std::size_t used = DecodeUtf8(utf8, at, cp);
        const std::string one(utf8.substr(at, used ? used : 1));
        const auto mapped = Utf8ToCp1252(one);
        out += mapped ? *mapped : "?";
        at += used ? used : 1;
    }
    return out;
}

PdfDocument::PdfDocument() : lib_(std::make_unique<Library>()) {
    lib_->doc = HPDF_New(OnError, lib_.get());
    // The destructor does not run after a throw here, but lib_ is already built and frees the
    // Library.
    if (!lib_->doc) throw UserError("No hay memoria suficiente para crear el PDF.");
    // Set before any page exists, because libharu gives a page its compression when the page is
    // added.
    HPDF_SetCompressionMode(lib_->doc, HPDF_COMP_ALL);
    lib_->regular = HPDF_GetFont(lib_->doc, "Helvetica", "WinAnsiEncoding");
    lib_->bold = HPDF_GetFont(lib_->doc, "Helvetica-Bold", "WinAnsiEncoding");
    HPDF_SetInfoAttr(lib_->doc, HPDF_INFO_CREATOR, "Morvak Anexo");
}

PdfDocument::~PdfDocument() {
    if (lib_->doc) HPDF_Free(lib_->doc);
}

void PdfDocument::SetTitle(std::string_view utf8) {
    HPDF_SetInfoAttr(lib_->doc, HPDF_INFO_TITLE, PdfCodePage(utf8).c_str());
}

void PdfDocument::SetCreated(int year, int month, int day, int hour, int minute, int second) {
    HPDF_Date date{};
    date.year = year;
    date.month = month;
    date.day = day;
    date.hour = hour;
    date.minutes = minute;
    date.seconds = second;
    // A blank tells libharu to write the time without a zone offset; the zero left by the braces
    // would be refused as an invalid date.
    date.ind = ' ';
    HPDF_SetInfoDateAttr(lib_->doc, HPDF_INFO_CREATION_DATE, date);
}

void PdfDocument::AddLandscapePage() {
    AddPage();
    // Replaces the portrait size that AddPage has just set, so it must come after it.
    if (lib_->page) HPDF_Page_SetSize(lib_->page, HPDF_PAGE_SIZE_LETTER, HPDF_PAGE_LANDSCAPE);
}

void PdfDocument::AddPage() {
    lib_->page = HPDF_AddPage(lib_->doc);
    // A new page starts without a font. If the old one were kept here, a first text in the same
    // face and size would skip the setting and have no font to draw with.
    lib_->font = nullptr;
    if (lib_->page) HPDF_Page_SetSize(lib_->page, HPDF_PAGE_SIZE_LETTER, HPDF_PAGE_PORTRAIT);
    ++pages_;
}

void PdfDocument::Text(double x, double y, std::string_view utf8, double size, Face face, Align align) {
    if (!lib_->page) AddPage();
    const std::string text = PdfCodePage(utf8);
    HPDF_Page page = lib_->page;
    // Must come before the measuring below, since HPDF_Page_TextWidth uses the page's current font
    // and size.
    if (lib_->font != lib_->FontOf(face) || lib_->size != size) {
        lib_->font = lib_->FontOf(face);
        lib_->size = size;
        HPDF_Page_SetFontAndSize(page, lib_->font, static_cast<HPDF_REAL>(size));
    }
    double left = x;
    if (align != Align::kLeft) {
        const double width = HPDF_Page_TextWidth(page, text.c_str());
        // With x 500 and a text 120 wide, the left end is 380 for right alignment and 440 for
        // centred.
        left = align == Align::kRight ? x - width : x - width / 2;
    }
    HPDF_Page_BeginText(page);
    HPDF_Page_TextOut(page, static_cast<HPDF_REAL>(left), static_cast<HPDF_REAL>(y), text.c_str());
    // Closed after each text because libharu refuses path drawing, as in Line and Box, inside a
    // text block.
    HPDF_Page_EndText(page);
}

double PdfDocument::TextWidth(std::string_view utf8, double size, Face face) const {
    const std::string text = PdfCodePage(utf8);
    HPDF_Font font = lib_->FontOf(face);
    const HPDF_TextWidth w = HPDF_Font_TextWidth(font, reinterpret_cast<const HPDF_BYTE*>(text.data()),
                                                 static_cast<HPDF_UINT>(text.size()));
    // Font widths come in thousandths of the size: 2500 units at size 10 are 25 points. No page is
    // needed, and the page's current font stays untouched.
    return w.width * size / 1000.0;
}

// Fills each line with as many words as fit, measured in the given face and size, which must be
// those later drawn. Runs of blanks shrink to one, and only the space character separates words.
std::vector<std::string> PdfDocument::Wrap(std::string_view utf8, double size, double width,
                                           Face face) const {
    std::vector<std::string> lines;
    std::string line;
    std::size_t at = 0;
    while (at < utf8.size()) {
        while (at < utf8.size() && utf8[at] == ' ') ++at;
        std::size_t end = utf8.find(' ', at);
        if (end == std::string_view::npos) end = utf8.size();
        std::string word(utf8.substr(at, end - at));
        at = end;
        if (word.empty()) continue;
        const std::string joined = line.empty() ? word : line + " " + word;
        if (TextWidth(joined, size, face) <= width) {
            line = joined;
            continue;
        }
        if (!line.empty()) lines.push_back(line);
        line.clear();
        // A word wider than the line is cut between characters.
        while (TextWidth(word, size, face) > width) {
            std::size_t cut = 0, next = 0;
            // Finds the longest start of the word that fits, measuring whole characters. With
            // letters 10 wide and a width of 35, "ABCDEFGH" gives "ABC" and "DEF", and "GH" opens
            // the next line, where further words may join it.
            while (next < word.size()) {
                char32_t cp = 0;
                std::size_t used = DecodeUtf8(word, next, cp);
                if (used == 0) used = 1;
                if (TextWidth(word.substr(0, next + used), size, face) > width) break;
                next += used;
                cut = next;
            }
            if (cut == 0) cut = 1;
            lines.push_back(word.substr(0, cut));
            word.erase(0, cut);
        }
        line = word;
    }
    // Empty or all-blank text still gives one empty line, so callers get at least one.
    if (!line.empty() || lines.empty()) lines.push_back(line);
    return lines;
}

void PdfDocument::Line(double x1, double y1, double x2, double y2, double width) {
    if (!lib_->page) AddPage();
    HPDF_Page page = lib_->page;
    HPDF_Page_SetLineWidth(page, static_cast<HPDF_REAL>(width));
    HPDF_Page_MoveTo(page, static_cast<HPDF_REAL>(x1), static_cast<HPDF_REAL>(y1));
    HPDF_Page_LineTo(page, static_cast<HPDF_REAL>(x2), static_cast<HPDF_REAL>(y2));
    HPDF_Page_Stroke(page);
}

// x and y are the lower left corner; the box grows up and to the right.
void PdfDocument::Box(double x, double y, double w, double h, double width) {
    if (!lib_->page) AddPage();
    HPDF_Page page = lib_->page;
    HPDF_Page_SetLineWidth(page, static_cast<HPDF_REAL>(width));
    HPDF_Page_Rectangle(page, static_cast<HPDF_REAL>(x), static_cast<HPDF_REAL>(y), static_cast<HPDF_REAL>(w),
                        static_cast<HPDF_REAL>(h));
    HPDF_Page_Stroke(page);
}

void PdfDocument::Shade(double x, double y, double w, double h, double grey) {
    if (!lib_->page) AddPage();
    HPDF_Page page = lib_->page;
    HPDF_Page_SetGrayFill(page, static_cast<HPDF_REAL>(grey));
    HPDF_Page_Rectangle(page, static_cast<HPDF_REAL>(x), static_cast<HPDF_REAL>(y), static_cast<HPDF_REAL>(w),
                        static_cast<HPDF_REAL>(h));
    HPDF_Page_Fill(page);
    // The fill colour stays with the page and also colours text, so it goes back to black. The box
    // covers what is already there: shade first, then write on it.
    HPDF_Page_SetGrayFill(page, 0);
}

void PdfDocument::Save(ByteSink& sink) {
    if (pages_ == 0) AddPage();
    // Skipped after an earlier error, so the message below tells of the first failure. Building
    // the file can fail too, hence the second check.
    if (lib_->error == HPDF_OK) HPDF_SaveToStream(lib_->doc);
    if (lib_->error != HPDF_OK) {
        if (lib_->error == HPDF_FAILD_TO_ALLOC_MEM)
            throw UserError("No hay memoria suficiente para crear el PDF.");
        char code[64];
        std::snprintf(code, sizeof code, "0x%04X/%u", static_cast<unsigned>(lib_->error),
                      static_cast<unsigned>(lib_->detail));
        throw UserError(std::string("No se pudo crear el PDF (error ") + code +
                        " de la biblioteca libharu).");
    }
    HPDF_ResetStream(lib_->doc);
    std::string chunk(64 * 1024, '\0');
    for (;;) {
        // Holds the room offered going in and the bytes read coming out, so it is set again on
        // each pass.
        HPDF_UINT32 size = static_cast<HPDF_UINT32>(chunk.size());
        const HPDF_STATUS status =
            HPDF_ReadFromStream(lib_->doc, reinterpret_cast<HPDF_BYTE*>(chunk.data()), &size);
        // Written before the status is looked at, because the last bytes arrive together with
        // HPDF_STREAM_EOF: 150000 bytes come as 65536, 65536 and 18928. A read that fails midway
        // leaves the sink with the earlier part.
        if (size > 0) sink.Write(std::string_view(chunk.data(), size));
        if (status == HPDF_STREAM_EOF) break;
        if (status != HPDF_OK) throw UserError("No se pudo crear el PDF (error al leer su contenido).");
    }
}
