#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/ByteSink.h"

// Several whole PDFs made by PdfDocument joined into one, their pages in the order they come, written
// out as each comes: only the objects' positions and the page list are kept, never a page, so a
// document of any number of pages takes the memory of one part. Pages are kept as drawn; a font
// every part repeats is written once. The pages hang from a tree of nodes of at most kNodePages
// pages each, so that no array grows with the document (libharu stops at 32,767 pages in one).
class PdfJoin {
  public:
    static constexpr std::size_t kNodePages = 512;

    // title (UTF-8) replaces the first part's in the joined document's information; its other
    // entries (creator, creation time) are the first part's.
    PdfJoin(ByteSink& sink, std::string title);
    PdfJoin(const PdfJoin&) = delete;
    PdfJoin& operator=(const PdfJoin&) = delete;

    // Appends the pages of one PDF. Throws UserError, naming what, when the bytes are not a PDF of
    // the plain form PdfDocument writes (a cross-reference table, no inherited page attributes).
    void Add(std::string_view pdf, std::string_view what);
    // Writes the page tree, the information and the cross-reference table. At least one part.
    void Finish();
    std::size_t Pages() const { return pages_; }

  private:
    void Write(std::string_view bytes);
    std::uint32_t NewObject();
    void BeginObject(std::uint32_t number);
    void CloseNode();

    ByteSink& sink_;
    std::string title_;
    std::uint64_t written_ = 0;
    std::vector<std::uint64_t> offsets_;    // by object number; 0 before the object is written
    std::string info_;                      // the first part's information, title replaced
    std::vector<std::string> font_bodies_;  // shared objects: their bodies, and their numbers
    std::vector<std::uint32_t> font_numbers_;
    std::vector<std::uint32_t> node_kids_;  // the pages of the node being filled
    std::uint32_t node_ = 0;                // its number, 0 when none is open
    std::vector<std::uint32_t> nodes_;
    std::size_t pages_ = 0;
};
