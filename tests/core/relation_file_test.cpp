/*
 * Checks the relation XML made from a WithholdingsTable, and the errors that stop it. Tables are
 * pasted as tab-separated text whose first row gives the element names. BuildRelationLines returns
 * lines without their ends and WriteRelation sends bytes to a sink; the two must agree once CR LF
 * follows each line. ExpectWellFormedRelation reads the bytes back, so escaping is also judged by
 * the values a reader gets. The sink decides whether cells are checked before writing or during
 * it, and the error cases run both ways.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/UserError.h"
#include "retenciones/RelationFile.h"
#include "tabla/WithholdingsTable.h"
#include "tests/TestFiles.h"
#include "tests/UserErrors.h"
#include "tests/XmlJudge.h"

namespace {

using Lines = std::vector<std::string>;

// The text takes the same path as a paste: TAB parts cells, and CR LF or LF ends rows. A break at
// the very end adds no row, cells missing from a short row read as empty, and a row longer than
// the header widens the table.
WithholdingsTable Pasted(const std::string& text) {
    WithholdingsTable t;
    t.PasteText(text);
    return t;
}

// Collects the whole output in memory through a plain StringSink, so the content is checked before
// the first byte is written. The year comes before the month, as in WriteRelation; both are text,
// so swapping them would compile.
std::string Bytes(const WithholdingsTable& t, std::string_view rif, std::string_view year,
                  std::string_view month) {
    StringSink sink;
    WriteRelation(t, rif, year, month, sink);
    return sink.text;
}

// Like the atomic writer's sink, which throws away what it got when the export fails: WriteRelation
// then checks the cells as it writes them instead of in a pass of their own.
struct DiscardingSink : StringSink {
    bool DiscardsOnFailure() const override { return true; }
};

// The blank before "?>" and the lower-case "utf-8" belong to the expected bytes, 39 in all.
const std::string kDeclaration = R"(<?xml version="1.0" encoding="utf-8" ?>)";
const std::string kRootEnd = "</RelacionRetencionesISLR>";

TEST(RelationFile, SampleGivesTheExact35LineFile) {
    const WithholdingsTable t = Pasted(ReadFixture("ejemplo_retenciones.txt"));
    const std::string expected = ReadFixture("ejemplo_retenciones_J123456789_201005.xml");
    // Stops at once if the fixture came back empty, so that the failure points to the fixture and
    // not to the export.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(Bytes(t, "J123456789", "2010", "05"), expected);

    const Lines lines = BuildRelationLines(t, "J123456789", "2010", "05");
    // 4 data rows of 6 columns: 3 fixed lines + 4 × (6 + 2) = 35. The indexes used below, up to
    // 34, rely on this check.
    ASSERT_EQ(lines.size(), 35u);
    EXPECT_EQ(lines[0], kDeclaration);
    EXPECT_EQ(lines[0].size(), 39u);
    EXPECT_EQ(lines[1], R"(<RelacionRetencionesISLR RifAgente="J123456789" Periodo="201005">)");
    // The lower-case "v" stays: the export copies cell text and does not correct it.
    EXPECT_EQ(lines[3], "\t\t<RifRetenido>v123456789</RifRetenido>");
    EXPECT_EQ(lines[34], kRootEnd);
    // The bytes are the lines, each followed by CR LF, and nothing else.
    std::string joined;
    for (const auto& line : lines) joined += line + "\r\n";
    EXPECT_EQ(joined, expected);

    const ParsedRelation parsed = ExpectWellFormedRelation(expected, 4);
    EXPECT_EQ(parsed.rif_agente, "J123456789");
    EXPECT_EQ(parsed.periodo, "201005");
    ASSERT_EQ(parsed.details.size(), 4u);
    // Cells are text throughout, so the leading zeros of the control number survive.
    EXPECT_EQ(parsed.details[0][2], (std::pair<std::string, std::string>{"NumeroControl", "00000001"}));
    EXPECT_EQ(parsed.details[1][2].second, "na");
}

TEST(RelationFile, TheCertificatesColumnsAreLeftOutWhereverTheyStand) {
    const std::string sample = ReadFixture("ejemplo_retenciones.txt");
    const std::string expected = ReadFixture("ejemplo_retenciones_J123456789_201005.xml");
    // Each line of the sample with the two columns put first, in the middle or last; a name with a
    // character XML refuses must not stop the file either, since it is not written to it.
    struct Placement {
        std::size_t at;  // the cell they go before
        const char* name;
    } placements[] = {{0, "Pérez & Hijos"}, {3, "Nombre\x01raro"}, {6, "Último"}};
    // Rebuilds the sample with two more cells in each line, then expects the very bytes of the
    // sample without them.
    for (const Placement& p : placements) {
        std::string text;
        std::size_t line_start = 0;
        for (int line = 0; line_start < sample.size(); ++line) {
            std::size_t end = sample.find("\r\n", line_start);
            // A last line without a break ends at the end of the text. Adding 2 below then puts
            // line_start past the size, which ends the loop.
            if (end == std::string::npos) end = sample.size();
            std::vector<std::string> cells;
            std::string cell;
            // Runs up to and including end so that the last cell, which no TAB follows, is stored
            // too. Testing i == end first keeps sample[i] from being read there.
            for (std::size_t i = line_start; i <= end; ++i) {
                if (i == end || sample[i] == '\t') {
                    cells.push_back(cell);
                    cell.clear();
                } else {
                    cell.push_back(sample[i]);
                }
            }
            const std::vector<std::string> added =
                line == 0 ? std::vector<std::string>{"NombreRetenido", "DireccionRetenido"}
                          : std::vector<std::string>{p.name, "Av. 5 <norte>"};
            // The position is capped at the number of cells, since inserting beyond the end is
            // undefined. With six cells, 6 means after the last one.
            cells.insert(cells.begin() + static_cast<std::ptrdiff_t>(std::min(p.at, cells.size())),
                         added.begin(), added.end());
            for (std::size_t c = 0; c < cells.size(); ++c) text += (c ? "\t" : "") + cells[c];
            text += "\r\n";
            line_start = end + 2;
        }
        const WithholdingsTable t = Pasted(text);
        EXPECT_EQ(Bytes(t, "J123456789", "2010", "05"), expected) << p.at;
        DiscardingSink checked_while_written;
        // Repeated with the other sink because the columns must be skipped by the check made while
        // writing as well, not just by the separate pass.
        WriteRelation(t, "J123456789", "2010", "05", checked_while_written);
        EXPECT_EQ(checked_while_written.text, expected) << p.at;
    }
}

TEST(RelationFile, TablesWithoutDataRowsGiveThreeLines) {
    // What remains without data rows is the declaration and the opening and closing root tags. An
    // empty RIF is written as an empty attribute and is no error here.
    const Lines expected = {kDeclaration, R"(<RelacionRetencionesISLR RifAgente="" Periodo="201005">)",
                            kRootEnd};
    EXPECT_EQ(BuildRelationLines(WithholdingsTable(), "", "2010", "05"), expected);
    // A header row alone is never written, so even names that are not XML names pass.
    EXPECT_EQ(BuildRelationLines(Pasted("A\t1 b\t\tC"), "", "2010", "05"), expected);
    EXPECT_EQ(Bytes(WithholdingsTable(), "", "2010", "05"),
              kDeclaration + "\r\n" + expected[1] + "\r\n" + kRootEnd + "\r\n");
    ExpectWellFormedRelation(Bytes(WithholdingsTable(), "", "2010", "05"), 0);
    ExpectWellFormedRelation(Bytes(Pasted("A\t1 b\t\tC"), "", "2010", "05"), 0);
}

TEST(RelationFile, PeriodIsYearTextThenMonthTextUnchanged) {
    struct Case {
        std::string year, month, periodo;
    };
    // The two texts are simply joined: "2012" and "3" give "20123", without padding. Two-digit
    // months are the business of whoever calls this.
    const std::vector<Case> cases = {
        {"2010", "05", "201005"}, {"2012", "3", "20123"}, {"2012", "", "2012"}, {"año", "x", "añox"}};
    for (const auto& c : cases) {
        EXPECT_EQ(BuildRelationLines(WithholdingsTable(), "J1", c.year, c.month)[1],
                  "<RelacionRetencionesISLR RifAgente=\"J1\" Periodo=\"" + c.periodo + "\">");
    }
}

TEST(RelationFile, EveryBlockHasOneElementPerColumn) {
    // The first data row stops after one cell and the second starts with an empty one. Both must
    // still give three elements, in header order.
    const WithholdingsTable t = Pasted("A\tB\tC\r\n1\r\n\t4\t5\r\n");
    const Lines lines = BuildRelationLines(t, "R", "2020", "01");
    const Lines expected = {
        kDeclaration,
        R"(<RelacionRetencionesISLR RifAgente="R" Periodo="202001">)",
        "\t<DetalleRetencion>",
        "\t\t<A>1</A>",
        "\t\t<B></B>",
        "\t\t<C></C>",
        "\t</DetalleRetencion>",
        "\t<DetalleRetencion>",
        "\t\t<A></A>",
        "\t\t<B>4</B>",
        "\t\t<C>5</C>",
        "\t</DetalleRetencion>",
        kRootEnd,
    };
    EXPECT_EQ(lines, expected);
    // Three fixed lines, plus 2 data rows of 3 elements and 2 block tags each: 3 + 2 × 5 = 13.
    EXPECT_EQ(lines.size(), 3u + (3u - 1u) * (3u + 2u));
}

TEST(RelationFile, WriteDetailElementsAppendsOnlyTheBlocks) {
    Lines lines = {"before"};
    // The vector already holds a line, which must stay in front: blocks are appended, with no
    // declaration or root. The last row, "y", has no line break and still counts.
    WriteDetailElements(Pasted("A\r\nx\r\ny"), lines);
    EXPECT_EQ(lines, (Lines{"before", "\t<DetalleRetencion>", "\t\t<A>x</A>", "\t</DetalleRetencion>",
                            "\t<DetalleRetencion>", "\t\t<A>y</A>", "\t</DetalleRetencion>"}));
}

TEST(RelationFile, TextIsEscapedOnlyWhereNeeded) {
    const WithholdingsTable t = Pasted("A\tB\tC\r\nx & y\t<b>\"q\"</b>\tJosé Peña 'ok'");
    const Lines lines = BuildRelationLines(t, "J-1\"&<>", "2024", "1\"");
    // Inside an attribute the double quote is escaped too, since it would end the value. The
    // period is "2024" and "1\"" joined, then escaped.
    EXPECT_EQ(lines[1],
              R"(<RelacionRetencionesISLR RifAgente="J-1&quot;&amp;&lt;&gt;" Periodo="20241&quot;">)");
    EXPECT_EQ(lines[3], "\t\t<A>x &amp; y</A>");
    EXPECT_EQ(lines[4], "\t\t<B>&lt;b&gt;\"q\"&lt;/b&gt;</B>");  // quotes stay in element content
    EXPECT_EQ(lines[5], "\t\t<C>José Peña 'ok'</C>");            // UTF-8 bytes as they are

    const ParsedRelation parsed = ExpectWellFormedRelation(Bytes(t, "J-1\"&<>", "2024", "1\""), 1);
    EXPECT_EQ(parsed.rif_agente, "J-1\"&<>");
    EXPECT_EQ(parsed.periodo, "20241\"");
    ASSERT_EQ(parsed.details.size(), 1u);
    EXPECT_EQ(parsed.details[0][0].second, "x & y");
    EXPECT_EQ(parsed.details[0][1].second, "<b>\"q\"</b>");
    EXPECT_EQ(parsed.details[0][2].second, "José Peña 'ok'");
}

// A parser turns a literal TAB, LF or CR in an attribute value into a space; as character references
// they read back as they were. Found by fuzzing (fuzz/regressions/relation/attribute_tab).
TEST(RelationFile, BreaksAndTabsInAttributesReadBackUnchanged) {
    const WithholdingsTable none;
    // The table is empty, so only the root element is at stake. A break is put in the RIF, the
    // year and the month, because the last two share one attribute.
    const Lines lines = BuildRelationLines(none, "J\t1\n2\r3", "20\t24", "0\n1");
    EXPECT_EQ(lines[1],
              R"(<RelacionRetencionesISLR RifAgente="J&#9;1&#10;2&#13;3" Periodo="20&#9;240&#10;1">)");
    const ParsedRelation parsed = ExpectWellFormedRelation(Bytes(none, "J\t1\n2\r3", "20\t24", "0\n1"), 0);
    EXPECT_EQ(parsed.rif_agente, "J\t1\n2\r3");
    EXPECT_EQ(parsed.periodo, "20\t240\n1");
}

TEST(RelationFile, RowsEndedByLfExportAsRowsEndedByCrLf) {
    const std::string crlf = Bytes(Pasted("A\tB\r\nx\ty\r\n\tz\r\n"), "R", "2020", "01");
    // The input's line ends do not reach the output, which uses CR LF in both cases.
    EXPECT_EQ(Bytes(Pasted("A\tB\nx\ty\n\tz\n"), "R", "2020", "01"), crlf);
    const ParsedRelation parsed = ExpectWellFormedRelation(crlf, 2);
    ASSERT_EQ(parsed.details.size(), 2u);
    // The leading TAB gives an empty A. A CR left over from the row's end would show up here after
    // the "z".
    EXPECT_EQ(parsed.details[1], (std::vector<std::pair<std::string, std::string>>{{"A", ""}, {"B", "z"}}));
}

TEST(RelationFile, StreamedBytesMatchTheLinesAcrossChunks) {
    std::string text = "Rif\tMonto\r\n";
    for (int i = 0; i < 5000; ++i) text += "V" + std::to_string(i) + "\t" + std::to_string(i * 7) + ".50\r\n";
    const WithholdingsTable t = Pasted(text);
    std::string joined;
    for (const auto& line : BuildRelationLines(t, "J9", "2021", "12")) joined += line + "\r\n";
    const std::string bytes = Bytes(t, "J9", "2021", "12");
    // Keeps the test meaningful: with too few rows the output would no longer cross from one chunk
    // to the next. Each row takes at least 83 bytes, so 5000 rows give more than 415000.
    EXPECT_GT(bytes.size(), 200000u);  // several chunks
    EXPECT_EQ(bytes, joined);
    EXPECT_EQ(bytes.substr(0, 5), "<?xml");  // no byte-order mark
    ExpectWellFormedRelation(bytes, 5000);

    // Checked as written: the same bytes, escapes and characters beyond ASCII included.
    const WithholdingsTable mixed = Pasted(text + "Ñandú & <Cía>\t\xE2\x82\xAC 5 > 4\r\n");
    DiscardingSink discarding;
    WriteRelation(mixed, "J9", "2021", "12", discarding);
    EXPECT_EQ(discarding.text, Bytes(mixed, "J9", "2021", "12"));
}

TEST(RelationFile, UnwritableTextStopsTheExportNamingWhere) {
    struct Case {
        const char* what;
        std::string table;
        std::string rif, year, month;
        std::vector<std::string> fragments;
    };
    // Rows and columns in messages count from 1 and the header is row 1, so a bad cell in the
    // second data row is "fila 3"; a bad header names only its column. Forbidden characters are
    // shown as [U+0001] and stray bytes as [0xF1]. Some literals are split after an escape because
    // the next letter is a hexadecimal digit and would be read as part of it. The year and month
    // cases have no data rows: those texts are checked regardless.
    const std::vector<Case> cases = {
        {"empty header", "A\t\tC\r\n1\t2\t3", "R", "2020", "01", {"columna 2", "vacío"}},
        {"header wider than names", "A\tB\r\n1\t2\t3", "R", "2020", "01", {"columna 3", "vacío"}},
        {"blank in header",
         "A\tMonto Total\r\n1\t2",
         "R",
         "2020",
         "01",
         {"columna 2", "\"Monto Total\"", "no es un nombre de elemento XML"}},
        {"header starts with digit", "1A\r\nx", "R", "2020", "01", {"columna 1", "\"1A\""}},
        {"header with colon", "a:b\r\nx", "R", "2020", "01", {"columna 1", "\"a:b\""}},
        {"header with angle bracket", "A\t<B>\r\nx\ty", "R", "2020", "01", {"columna 2", "\"<B>\""}},
        {"control character in a data cell",
         "A\tB\r\n1\t2\r\n3\tx\x01y",
         "R",
         "2020",
         "01",
         {"fila 3, columna 2", "U+0001", "\"x[U+0001]y\""}},
        {"NUL in a data cell",
         std::string("A\r\nx\0y", 7),
         "R",
         "2020",
         "01",
         {"fila 2, columna 1", "U+0000"}},
        {"U+FFFF in a data cell", "A\r\nx\xEF\xBF\xBF", "R", "2020", "01", {"fila 2, columna 1", "U+FFFF"}},
        {"invalid UTF-8 in a data cell",
         "A\r\nPe\xF1"
         "a",
         "R",
         "2020",
         "01",
         {"fila 2, columna 1", "UTF-8", "[0xF1]"}},
        {"control character after an accent in the same cell",
         "A\tB\r\nx\t\xC3\xB1&<\x01z",
         "R",
         "2020",
         "01",
         {"fila 2, columna 2", "U+0001", "\"ñ&<[U+0001]z\""}},
        {"bad cell after good rows",
         "A\r\nuno\r\ndós\r\ntr\x0B"
         "es",
         "R",
         "2020",
         "01",
         {"fila 4, columna 1", "U+000B"}},
        {"control character in the RIF", "A\r\nx", "J\x02", "2020", "01", {"RIF del agente", "U+0002"}},
        {"control character in the year", "A", "R", "20\x1B", "01", {"año", "U+001B"}},
        {"control character in the month", "A", "R", "2020", "0\x7", {"mes", "U+0007"}},
    };
    for (const auto& c : cases) {
        const WithholdingsTable t = Pasted(c.table);
        StringSink sink;
        EXPECT_TRUE(ThrowsUserError([&] { WriteRelation(t, c.rif, c.year, c.month, sink); }, c.fragments))
            << c.what;
        // The separate pass comes before any output, so even a bad cell after good rows leaves the
        // sink empty.
        EXPECT_TRUE(sink.text.empty()) << c.what;
        EXPECT_THROW(BuildRelationLines(t, c.rif, c.year, c.month), UserError) << c.what;
        // This sink may already hold part of the file when the error comes, so only the error is
        // compared. It must name the same place as the separate pass does.
        DiscardingSink discarding;
        EXPECT_TRUE(
            ThrowsUserError([&] { WriteRelation(t, c.rif, c.year, c.month, discarding); }, c.fragments))
            << c.what << " (checked while written)";
    }
}

TEST(RelationFile, AllowedTextPassesValidation) {
    // TAB and LF are allowed XML characters; accented names are XML names.
    const WithholdingsTable t = Pasted("Año\t_x-1.b\tÑandú\r\na\tb\nc\tZ\xE2\x82\xAC");
    // Runs the checks alone, with no sink and no lines built. The names show what is accepted: an
    // underscore first, then hyphen, digit and dot, and letters such as "ñ" or "Ñ" in any place.
    EXPECT_NO_THROW(ValidateRelation(t, "J\t1", "2020", "01"));
}

}  // namespace
