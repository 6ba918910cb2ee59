// PDFs joined for printing as a reader gets them back, and a batch's PDFs drawn on several threads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/UserError.h"
#include "comprobantes/PdfFiles.h"
#include "pdf/PdfDocument.h"
#include "pdf/PdfJoin.h"
#include "tests/TempFolderTest.h"
#include "tests/comprobantes/PdfText.h"

namespace {

// A PDF of pages, each with its one line of text in either face.
std::string Pdf(const std::vector<std::string>& pages, const std::string& title = "Parte") {
    PdfDocument doc;
    doc.SetTitle(title);
    // A fixed creation time makes equal pages and an equal title give equal bytes. The batch test
    // depends on this when it calls Pdf again and compares the result with the file on disk, and
    // the join test looks for this same time in the joined file.
    doc.SetCreated(2026, 12, 1, 10, 30, 0);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        doc.AddPage();
        // Faces alternate by page index, so a part of three pages is set in regular, bold,
        // regular.
        doc.Text(72, 700, pages[i], 10, i % 2 ? PdfDocument::Face::kBold : PdfDocument::Face::kRegular);
    }
    StringSink sink;
    doc.Save(sink);
    return sink.text;
}

// Joins the parts into memory in the order given. The sink is read only after Finish, since the
// join is not a whole PDF before that.
std::string Joined(const std::vector<std::string>& parts, const std::string& title = "Todos") {
    StringSink sink;
    PdfJoin join(sink, title);
    for (const std::string& part : parts) join.Add(part, "parte");
    join.Finish();
    return sink.text;
}

class PdfJoinTest : public TempFolderTest {
  protected:
    // Each call passes the same scratch path in the test's own folder, so readings have to follow
    // one another.
    std::string Text(const std::string& pdf) { return PdfText(pdf, Path("scratch.pdf")); }
};

TEST_F(PdfJoinTest, ThePagesReadBackInOrderWithTheirTextAndOneCopyOfEachFont) {
    const std::vector<std::string> parts = {Pdf({"Uno: José Ñáñez"}),
                                            Pdf({"Dos (a)", "Dos (b) \\ €", "Dos (c)"}), Pdf({"Tres"})};
    std::string expected;
    // The expected text is what each part reads back as on its own, so the join is compared with
    // its parts and not with a layout written by hand.
    for (const std::string& part : parts) expected += Text(part);
    const std::string joined = Joined(parts, "Comprobantes de retención");
    EXPECT_EQ(Text(joined), expected);
    // Every part names both faces; the joined file once each.
    for (const std::string face : {"/BaseFont /Helvetica\n", "/BaseFont /Helvetica-Bold\n"})
        EXPECT_EQ(joined.find(face), joined.rfind(face)) << face;
    // The title is the one given, in the code page; the creation time the parts'.
    EXPECT_NE(joined.find("/Title (Comprobantes de retenci\\363n)"), std::string::npos);
    // The searched string stops after the seconds, so whatever follows them in the date is left
    // unchecked.
    EXPECT_NE(joined.find("/CreationDate (D:20261201103000"), std::string::npos);
}

TEST_F(PdfJoinTest, PagesPastOneNodeOfTheTreeKeepTheirOrder) {
    // Parts of one and of three pages, past two nodes' worth of pages.
    std::vector<std::string> parts;
    std::string expected;
    // The outer loop has no step of its own: the page number advances in the inner loop, where
    // each text takes the next number. The limit depends on kNodePages, so the test still passes
    // two nodes if that constant changes.
    for (int page = 1; page <= static_cast<int>(2 * PdfJoin::kNodePages) + 10;) {
        std::vector<std::string> texts;
        for (int k = 0; k < (page % 7 == 0 ? 3 : 1); ++k) texts.push_back("Página " + std::to_string(page++));
        // A page reads back as its line, two line ends and a form feed, so a page out of place
        // shows up as a difference in the text.
        for (const std::string& t : texts) expected += t + "\n\n\f";
        parts.push_back(Pdf(texts));
    }
    StringSink sink;
    PdfJoin join(sink, "Todos");
    for (const std::string& part : parts) join.Add(part, "parte");
    join.Finish();
    EXPECT_EQ(Text(sink.text), expected);
}

TEST_F(PdfJoinTest, WhatIsNotAPdfOfOursIsRefusedByName) {
    const std::string good = Pdf({"Uno"});
    std::string inherited = good;  // page attributes on the tree's node, which its pages would inherit
    // Both strings are 9 bytes long, so everything after them keeps its offset and the refusal
    // cannot come from shifted positions.
    inherited.replace(inherited.find("/Count 1\n"), 9, "/Rotate 0");
    // The two halves split one good file: the first lacks its end and the second its beginning.
    const std::string cases[] = {
        "", "no es un PDF", good.substr(0, good.size() / 2), good.substr(good.size() / 2), inherited,
    };
    for (const std::string& bytes : cases) {
        StringSink sink;
        PdfJoin join(sink, "Todos");
        // Add itself has to throw, before Finish is reached, and the message carries the name
        // exactly as passed, quotes included.
        EXPECT_TRUE(ThrowsUserError([&] { join.Add(bytes, "\"C:/x.pdf\""); },
                                    {"No se pudo unir el PDF \"C:/x.pdf\" al de impresión"}))
            << bytes.size();
    }
}

class DrawnPdfs : public TempFolderTest {
  protected:
    std::vector<std::string> Paths(std::size_t n) {
        std::vector<std::string> paths;
        for (std::size_t i = 0; i < n; ++i) paths.push_back(Path("f" + std::to_string(i) + ".pdf"));
        return paths;
    }
};

TEST_F(DrawnPdfs, EveryFileHasItsOwnDrawingInOrderPastTheRingAndTheGroups) {
    const std::size_t n = 300;  // more than the drawings waiting and than a group of flushes
    const auto paths = Paths(n);
    AtomicFileBatch files(64);
    // Drawings run on several threads, so the function works from its own index and sink and
    // shares no changing state with other calls.
    AddDrawnPdfs(files, paths, n, [](std::size_t i, ByteSink& sink) {
        sink.Write(Pdf({"Comprobante " + std::to_string(i)}, "Comprobante " + std::to_string(i)));
    });
    // Finish has to come before the files are read back, as the batch may still hold some of them
    // until then.
    files.Finish();
    for (std::size_t i = 0; i < n; ++i)
        EXPECT_EQ(ReadFile(paths[i]),
                  Pdf({"Comprobante " + std::to_string(i)}, "Comprobante " + std::to_string(i)))
            << i;

    WriteJoinedPdf(Path("todos.pdf"), paths, n, "Todos");
    const std::string text = PdfText(ReadFile(Path("todos.pdf")), Path("scratch.pdf"));
    std::string expected;
    // The order is by index, so page 10 follows page 9, although f10.pdf sorts before f2.pdf as
    // text.
    for (std::size_t i = 0; i < n; ++i) expected += "Comprobante " + std::to_string(i) + "\n\n\f";
    EXPECT_EQ(text, expected);
}

TEST_F(DrawnPdfs, AFailedDrawingFailsItsFileInItsTurn) {
    const std::size_t n = 100;
    const auto paths = Paths(n);
    // With groups of 8, the failure at 37 falls inside the fifth group (32 to 39), so files 32 to
    // 36 have to be kept although their group never filled.
    AtomicFileBatch files(8);
    EXPECT_TRUE(ThrowsUserError(
        [&] {
            AddDrawnPdfs(files, paths, n, [](std::size_t i, ByteSink& sink) {
                if (i == 37) throw UserError("El comprobante 37 no se pudo dibujar.");
                sink.Write("pdf " + std::to_string(i));
            });
        },
        {"El comprobante 37 no se pudo dibujar."}));
    std::vector<std::string> expected;
    // Files 0 to 36 must be complete and nothing from 37 on may exist, even if another thread had
    // already drawn a later one.
    for (std::size_t i = 0; i < 37; ++i) {
        expected.push_back("f" + std::to_string(i) + ".pdf");
        EXPECT_EQ(ReadFile(paths[i]), "pdf " + std::to_string(i));
    }
    // Names are compared in text order, where f10.pdf comes before f2.pdf, so the list built by
    // index is sorted first.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(), expected);
}

TEST_F(DrawnPdfs, APrintingFileWithAPartMissingIsNotWritten) {
    const auto paths = Paths(2);
    WriteFile(paths[0], Pdf({"Uno"}));
    EXPECT_TRUE(ThrowsUserError([&] { WriteJoinedPdf(Path("todos.pdf"), paths, 2, "Todos"); },
                                {"No se pudo leer el comprobante", "f1.pdf", "para el PDF de impresión"}));
    EXPECT_EQ(Names(), std::vector<std::string>{"f0.pdf"});
}

}  // namespace
