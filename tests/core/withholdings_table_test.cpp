#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/UserError.h"
#include "tabla/WithholdingsTable.h"
#include "tests/TableCells.h"
#include "tests/TestFiles.h"
#include "tests/UserErrors.h"

namespace {

TEST(WithholdingsTable, StartsAsOneEmptyCell) {
    WithholdingsTable t;
    EXPECT_EQ(t.ColCount(), 1);
    EXPECT_EQ(t.RowCount(), 1);
    EXPECT_EQ(t.Cell(0, 0), "");
}

TEST(WithholdingsTable, SamplePasteGivesSixColumnsFiveRows) {
    WithholdingsTable t;
    t.PasteText(ReadFixture("ejemplo_retenciones.txt"));
    ASSERT_EQ(t.ColCount(), 6);
    ASSERT_EQ(t.RowCount(), 5);
    const std::vector<std::string> header = {"RifRetenido",    "NumeroFactura",  "NumeroControl",
                                             "CodigoConcepto", "MontoOperacion", "PorcentajeRetencion"};
    EXPECT_EQ(AllCells(t)[0], header);
    EXPECT_EQ(t.Cell(2, 1), "00000001");
    EXPECT_EQ(t.Cell(2, 2), "na");
    EXPECT_EQ(t.Cell(5, 4), "15");
}

struct PasteCase {
    const char* what;
    std::string text;
    Rows cells;  // the whole rectangle, empty cells included
};

TEST(WithholdingsTable, PasteSplitsTrimsAndSkipsAsSpreadsheetsCopy) {
    const std::vector<PasteCase> cases = {
        {"empty text", "", {{""}}},
        {"blank lines only", " \r\n\t\r\n\r\n", {{""}}},
        {"no CR: one row", "a\tb", {{"a", "b"}}},
        {"LF-only line ends", "h1\th2\nv1\tv2\n", {{"h1", "h2"}, {"v1", "v2"}}},
        {"line of TABs between data lines is skipped",
         "a\tb\r\n\t\t\t\r\nc\td\r\n",
         {{"a", "b"}, {"c", "d"}}},
        {"leading empty cells stay, widening the table",
         "a\tb\tc\r\n\t\tx\ty\r\n",
         {{"a", "b", "c", ""}, {"", "", "x", "y"}}},
        {"short line: remaining cells read empty",
         "a\tb\tc\td\r\n1\t2\r\n",
         {{"a", "b", "c", "d"}, {"1", "2", "", ""}}},
        {"long line widens the table", "a\tb\r\n1\t2\t3\r\n", {{"a", "b", ""}, {"1", "2", "3"}}},
        {"trailing TABs do not widen", "a\tb\r\n1\t\t\r\n", {{"a", "b"}, {"1", ""}}},
        {"inner empty cell", "a\t\tb", {{"a", "", "b"}}},
        {"ends trimmed, spaces at inner TABs kept", " a\t b \tc \r\n", {{"a", " b ", "c"}}},
        {"no-break space is not a blank", "\xC2\xA0x\ty", {{"\xC2\xA0x", "y"}}},
        {"double quotes mean nothing", "\"a\tb\"\"", {{"\"a", "b\"\""}}},
        {"NUL inside a cell is kept, not cut", std::string("a\0b\tc", 5), {{std::string("a\0b", 3), "c"}}},
        {"final CR LF takes no row", "a\r\nb\r\n", {{"a"}, {"b"}}},
    };
    for (const auto& c : cases) {
        WithholdingsTable t;
        t.PasteText(c.text);
        EXPECT_EQ(AllCells(t), c.cells) << c.what;
    }
}

// A spreadsheet puts a cell holding a TAB, a line end or a quote between quotes, its quotes doubled.
TEST(WithholdingsTable, QuotedCellsAreOneCellEachAndOtherQuotesSplitAsBefore) {
    const std::vector<PasteCase> cases = {
        {"TAB inside", "\"a\tb\"\tc", {{"a\tb", "c"}}},
        {"CR LF inside, the line goes on after it",
         "x\t\"one\r\ntwo\"\ty\r\nz\r\n",
         {{"x", "one\r\ntwo", "y"}, {"z", "", ""}}},
        {"LF inside, LF line ends", "h\tk\n\"a\nb\"\tc\n", {{"h", "k"}, {"a\nb", "c"}}},
        {"quoted cell first in its line and last", "\"a\rb\"\r\n1\t\"2\n3\"", {{"a\rb", ""}, {"1", "2\n3"}}},
        {"doubled quotes are one quote", "\"say \"\"hi\"\"\"\tq", {{"say \"hi\"", "q"}}},
        {"a cell holding only a quote", "\"\"\"\"\tq", {{"\"", "q"}}},
        {"unclosed quote: split as before", "\"abc\tdef\r\nx", {{"\"abc", "def"}, {"x", ""}}},
        {"quote in mid-cell: split as before", "Con \"comillas\"\tb\r\n", {{"Con \"comillas\"", "b"}}},
        {"text after the closing quote: split as before", "\"ab\"c\td", {{"\"ab\"c", "d"}}},
        {"a quote alone", "\"\r\nb", {{"\""}, {"b"}}},
        {"an empty quoted cell at the end makes no cell", "a\t\"\"\r\nb\r\n", {{"a"}, {"b"}}},
        {"a line of one empty quoted cell takes no row", "a\r\n\"\"\r\nb", {{"a"}, {"b"}}},
        {"blanks after the last quoted cell are dropped", "\"a\nb\"\t \t\r\nc", {{"a\nb"}, {"c"}}},
        {"blank column left of every row is left out", "\th\r\n\t\"a\nb\"\r\n", {{"h"}, {"a\nb"}}},
        {"blanks inside quotes are kept", "\" a \"\tb", {{" a ", "b"}}},
    };
    for (const auto& c : cases) {
        WithholdingsTable t;
        t.PasteText(c.text);
        EXPECT_EQ(AllCells(t), c.cells) << c.what;
    }
}

// Calc's bytes on Linux: a row whose invoice cell holds a line end, a cell with a TAB, a quote in
// mid-cell. Four withholdings, seven columns each, every one under its header.
TEST(WithholdingsTable, CalcClipboardWithQuotedCellsKeepsItsRows) {
    WithholdingsTable t;
    t.PasteText(ReadFixture("clipboard-calc-linux-tsvc.txt"));
    ASSERT_EQ(t.RowCount(), 5);
    ASSERT_EQ(t.ColCount(), 7);
    EXPECT_EQ(t.Cell(1, 2), "Factura\nsegunda l\xC3\xADnea");
    EXPECT_EQ(t.Cell(2, 2), "Con \"comillas\"");
    EXPECT_EQ(t.Cell(3, 2), "01/11/2026");
    EXPECT_EQ(t.Cell(1, 3), "A\tB");
    EXPECT_EQ(t.Cell(2, 3), "");
    EXPECT_EQ(t.Cell(4, 3),
              "\xC3\xB1"
              "and\xC3\xBA");
    EXPECT_EQ(t.Cell(6, 4), "3");
}

TEST(WithholdingsTable, QuotedPasteBeyondLimitsIsRefusedWhole) {
    struct Case {
        WithholdingsTable::Limits limits;
        std::string text;
        std::string fragment;
    };
    const std::vector<Case> cases = {
        {{100, 1, 100}, "\"a\nb\"\r\nc\r\n", "más de 1 filas"},
        {{100, 100, 2}, "a\tb\r\n\"c\td\"\te\tf\r\n", "La fila 2 del texto pegado tiene más de 2 columnas"},
    };
    for (const auto& c : cases) {
        WithholdingsTable t(c.limits);
        t.PasteText("o\tc");
        EXPECT_TRUE(ThrowsUserError([&] { t.PasteText(c.text); }, {c.fragment}));
        EXPECT_EQ(AllCells(t), (Rows{{""}})) << c.fragment;
    }
}

// A range copied from the grid goes back to a spreadsheet, and pastes back here, cell for cell.
TEST(WithholdingsTable, RangeTextPastesBackAsTheSameCells) {
    WithholdingsTable t;
    t.PasteText("h1\th2\th3\r\na\t\"b\tc\"\t\"say \"\"x\"\"\"\r\n\"l1\nl2\"\t\te\r\n");
    struct Case {
        int top, left, bottom, right;
        std::string text;
    };
    const std::vector<Case> cases = {
        {0, 0, 0, 0, "h1\r\n"},
        {1, 1, 2, 2, "\"b\tc\"\t\"say \"\"x\"\"\"\r\n\te\r\n"},
        {2, 0, 2, 1, "\"l1\nl2\"\t\r\n"},
        {0, 2, 0, 3, "h3\t\r\n"},  // past the last column: empty
    };
    for (const Case& c : cases) {
        const std::string text = RangeText(t, c.top, c.left, c.bottom, c.right);
        EXPECT_EQ(text, c.text);
        WithholdingsTable back;
        back.PasteText(text);
        for (int r = c.top; r <= c.bottom; ++r)
            for (int col = c.left; col <= c.right; ++col)
                EXPECT_EQ(back.Cell(col - c.left, r - c.top), t.Cell(col, r)) << c.text;
    }
}

// Rows copied on Linux end in LF, on Windows in CR LF, on old Macs in CR; all give one table.
TEST(WithholdingsTable, EveryLineEndGivesTheSameTable) {
    const std::string calc = ReadFixture("clipboard-calc-linux-es_VE.txt");
    const Rows calc_rows = {
        {"RifRetenido", "NumeroFactura", "NumeroControl", "FechaOperacion", "CodigoConcepto",
         "MontoOperacion", "PorcentajeRetencion"},
        {"V012345678", "0000012345", "00-001234", "15/11/2026", "002", "1.234,50", "3"},
        {"J298765432", "Factura segunda l\xC3\xADnea", "Con \"comillas\"", "01/11/2026", "002",
         "1.000.000,25", "1,5"},
        {"G200012345", "A B", "", "30/11/2026",
         "\xC3\xB1"
         "and\xC3\xBA",
         "0,50", "5"},
        {"V087654321", "0000000099", "00-000099", "05/11/2026", "002", "250,00", "3"},
    };
    const std::string ejemplo = ReadFixture("ejemplo_retenciones.txt");
    Rows ejemplo_rows;
    {
        WithholdingsTable t;
        t.PasteText(ejemplo);
        ejemplo_rows = AllCells(t);
        ASSERT_EQ(t.ColCount(), 6);
        ASSERT_EQ(t.RowCount(), 5);
    }
    // The lines of a sample, without their ends.
    auto lines_of = [](const std::string& text) {
        std::vector<std::string> lines;
        std::string line;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\r' || text[i] == '\n') {
                lines.push_back(line);
                line.clear();
                if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            } else {
                line += text[i];
            }
        }
        if (!line.empty()) lines.push_back(line);
        return lines;
    };
    struct Ends {
        const char* what;
        std::vector<std::string> ends;  // used in turn, line after line
    };
    const std::vector<Ends> styles = {
        {"LF", {"\n"}},
        {"CR LF", {"\r\n"}},
        {"CR", {"\r"}},
        {"mixed", {"\n", "\r\n", "\r"}},
        {"mixed, blank lines between", {"\n\n", "\r\n\r\n", "\r\r", "\n\r\n", "\r\n\n"}},
    };
    struct Sample {
        const char* what;
        std::string text;
        Rows rows;
    };
    for (const Sample& sample : {Sample{"Calc", calc, calc_rows}, Sample{"Ejemplo", ejemplo, ejemplo_rows}}) {
        const auto lines = lines_of(sample.text);
        ASSERT_EQ(lines.size(), sample.rows.size()) << sample.what;
        for (const Ends& style : styles) {
            for (const bool final_end : {true, false}) {
                std::string text;
                for (std::size_t i = 0; i < lines.size(); ++i) {
                    text += lines[i];
                    if (final_end || i + 1 < lines.size()) text += style.ends[i % style.ends.size()];
                }
                WithholdingsTable t;
                t.PasteText(text);
                EXPECT_EQ(AllCells(t), sample.rows) << sample.what << ", " << style.what
                                                    << (final_end ? ", final line end" : ", none at the end");
            }
        }
    }
    // The Calc bytes as they are, and the sample's as it is, are among the texts above.
    WithholdingsTable t;
    t.PasteText(calc);
    EXPECT_EQ(AllCells(t), calc_rows);
}

TEST(WithholdingsTable, CellsStayUnderTheirHeaders) {
    const std::vector<PasteCase> cases = {
        {"empty first cell of a data row",
         "Rif\tFactura\tMonto\n\tF-2\t200.00\n",
         {{"Rif", "Factura", "Monto"}, {"", "F-2", "200.00"}}},
        {"empty first cell of the header row", "\tB\r\nx\ty\r\n", {{"", "B"}, {"x", "y"}}},
        {"the same empty first column in every row", "\tA\tB\n\t1\t2\n", {{"A", "B"}, {"1", "2"}}},
        {"empty columns left out only as far as every row has them",
         "\t\tA\tB\n\t\t1\n\t\t\t2\n\t3\n",
         {{"", "A", "B"}, {"", "1", ""}, {"", "", "2"}, {"3", "", ""}}},
        {"a short row ends the blank columns at its last cell",
         "\t\t\tx\ny\n",
         {{"", "", "", "x"}, {"y", "", "", ""}}},
        {"a column blank in every row after a filled one stays",
         "\t\tx\ny\t\tz\n",
         {{"", "", "x"}, {"y", "", "z"}}},
        {"TAB-only line: no row, and no say in the blank columns", "\tA\n\t\t\t\n\t\n\tB\n", {{"A"}, {"B"}}},
        {"spaces before the first TAB are trimmed, the TAB stays", "  \tA\nx\ty\n", {{"", "A"}, {"x", "y"}}},
        {"cells of spaces count as blank columns", "\t \tA\r\n \t\t B\r\n", {{"A"}, {" B"}}},
        {"a cell of spaces in a kept column stays", "\t \tA\r\n\tB\r\n", {{" ", "A"}, {"B", ""}}},
        {"a kept cell keeps its leading spaces", "\t  A\n\tB\n", {{"  A"}, {"B"}}},
        {"trailing TABs and blanks still make no cells", "\tA\t \t\n\tB\t\t\n", {{"A"}, {"B"}}},
        {"leading TAB, line ended by CR alone", "\tA\rB\r", {{"", "A"}, {"B", ""}}},
    };
    for (const auto& c : cases) {
        WithholdingsTable t;
        t.PasteText(c.text);
        EXPECT_EQ(AllCells(t), c.cells) << c.what;
    }
}

TEST(WithholdingsTable, CellsAreViewsIntoOneBuffer) {
    WithholdingsTable t;
    t.PasteText("ab\tcd\r\nef\tgh");
    // Neighbouring cells sit one TAB apart in the same buffer: no cell owns a copy.
    EXPECT_EQ(t.Cell(0, 0).data() + 3, t.Cell(1, 0).data());
    EXPECT_EQ(t.Cell(1, 0).data() + 4, t.Cell(0, 1).data());
}

TEST(WithholdingsTable, SecondPasteReplacesEverything) {
    WithholdingsTable t;
    t.PasteText("a\tb\tc\r\n1\t2\t3\r\n4\t5\t6");
    t.PasteText("x\r\n");
    EXPECT_EQ(AllCells(t), (Rows{{"x"}}));
    EXPECT_EQ(t.Cell(1, 1), "");
    EXPECT_EQ(t.Cell(2, 2), "");
    t.PasteText("");
    EXPECT_EQ(AllCells(t), (Rows{{""}}));
}

TEST(WithholdingsTable, ResizingRules) {
    WithholdingsTable t;
    t.PasteText("a\tb\tc\r\n1\t2\t3");
    t.SetColCount(0);
    t.SetRowCount(-5);
    EXPECT_EQ(t.ColCount(), 1);
    EXPECT_EQ(t.RowCount(), 1);
    EXPECT_EQ(t.Cell(0, 0), "a");
    // Cells that fell outside read empty when the table grows again.
    t.SetColCount(4);
    t.SetRowCount(3);
    EXPECT_EQ(AllCells(t), (Rows{{"a", "", "", ""}, {"", "", "", ""}, {"", "", "", ""}}));

    t.ClearGrid();
    EXPECT_EQ(t.ColCount(), 1);
    EXPECT_EQ(t.RowCount(), 1);
    t.SetColCount(3);
    t.SetRowCount(2);
    EXPECT_EQ(AllCells(t), (Rows{{"", "", ""}, {"", "", ""}}));
}

TEST(WithholdingsTable, CellOutsideTheTableIsEmpty) {
    WithholdingsTable t;
    t.PasteText("a\tb");
    EXPECT_EQ(t.Cell(-1, 0), "");
    EXPECT_EQ(t.Cell(0, -1), "");
    EXPECT_EQ(t.Cell(2, 0), "");
    EXPECT_EQ(t.Cell(0, 1), "");
}

TEST(WithholdingsTable, PasteBeyondLimitsIsRefusedWhole) {
    struct Case {
        WithholdingsTable::Limits limits;
        std::string text;
        std::string fragment;
    };
    const std::vector<Case> cases = {
        {{9, 100, 100}, "a\tb\r\nc\td\r\n", "demasiado grande (10 bytes)"},
        {{100, 2, 100}, "a\r\nb\r\nc\r\n", "más de 2 filas"},
        {{100, 100, 2}, "a\tb\r\nc\td\te\r\n", "La fila 2 del texto pegado tiene más de 2 columnas"},
        // Leading empty cells count, unless every row has them.
        {{100, 100, 2}, "a\tb\r\n\tc\td\r\n", "La fila 2 del texto pegado tiene más de 2 columnas"},
        {{100, 100, 2}, "\ta\r\n\t\tb\tc\r\n", "La fila 2 del texto pegado tiene más de 2 columnas"},
    };
    for (const auto& c : cases) {
        WithholdingsTable t(c.limits);
        t.PasteText("o\tc");
        EXPECT_TRUE(ThrowsUserError([&] { t.PasteText(c.text); }, {c.fragment}));
        // Nothing half-pasted and nothing of the old paste: the table is cleared.
        EXPECT_EQ(AllCells(t), (Rows{{""}})) << c.fragment;
    }
    // Exactly at the limits the paste goes through.
    WithholdingsTable t({12, 2, 3});
    t.PasteText("a\tb\tc\r\nd\te\r\n");
    EXPECT_EQ(AllCells(t), (Rows{{"a", "b", "c"}, {"d", "e", ""}}));
    // Columns left out of every row do not count against the limit.
    WithholdingsTable u({100, 2, 2});
    u.PasteText("\t\t\ta\tb\r\n\t\t\tc\r\n");
    EXPECT_EQ(AllCells(u), (Rows{{"a", "b"}, {"c", ""}}));
}

// Pastes of several megabytes are read in two parts, cut at a line end near the middle, each by a
// thread. Each case repeats a small block past that size: the large table must hold the small
// table's rows over and over, whatever line ends, blank lines and blank columns meet at the cut.
TEST(WithholdingsTable, LargePastesReadInPartsGiveTheSameTableAsSmallOnes) {
    const std::vector<std::pair<const char*, std::string>> blocks = {
        {"CR LF", "Rif\tMonto\tFecha\r\nJ1\t1.50\t01/02/2026\r\n"},
        {"LF alone, an empty cell inside", "A\tB\n1\t\t3\n"},
        {"CR alone, one byte off the pairs", "x\ty\rz\r"},
        {"blank lines and blanks at the ends", "\r\n  \r\nA\tB  \r\n\r\n"},
        {"a blank column in every row", "\tA\tB\r\n\t1\t2\r\n"},
        {"a quoted cell holding a TAB and a line end", "A\t\"x\ty\r\nz\"\r\n"},
    };
    for (const auto& [what, block] : blocks) {
        WithholdingsTable small;
        small.PasteText(block);
        const std::size_t repeats = (std::size_t{9} << 20) / block.size() + 1;
        std::string text;
        text.reserve(repeats * block.size());
        for (std::size_t i = 0; i < repeats; ++i) text += block;
        WithholdingsTable large;
        large.PasteText(text);
        ASSERT_EQ(large.RowCount(), small.RowCount() * static_cast<int>(repeats)) << what;
        ASSERT_EQ(large.ColCount(), small.ColCount()) << what;
        bool same = true;
        for (int r = 0; r < large.RowCount() && same; ++r) {
            for (int c = 0; c < large.ColCount() && same; ++c) {
                same = large.Cell(c, r) == small.Cell(c, r % small.RowCount());
                EXPECT_TRUE(same) << what << ": cell " << c << ", row " << r;
            }
        }
    }
    // The blank column is left out only when every row of both parts has it: one row with text
    // there, far into the second part, keeps it everywhere.
    std::string text;
    while (text.size() < (std::size_t{9} << 20)) text += "\tA\tB\r\n";
    WithholdingsTable skipped;
    skipped.PasteText(text);
    EXPECT_EQ(skipped.ColCount(), 2);
    text += "x\ty\r\n";
    WithholdingsTable kept;
    kept.PasteText(text);
    ASSERT_EQ(kept.ColCount(), 3);
    EXPECT_EQ(kept.Cell(0, 0), "");
    EXPECT_EQ(kept.Cell(1, 0), "A");
    EXPECT_EQ(kept.Cell(0, kept.RowCount() - 1), "x");
    // A row limit counts the rows of both parts.
    const int rows = kept.RowCount();
    WithholdingsTable limited({std::size_t{1} << 30, rows - 1, 100});
    EXPECT_TRUE(
        ThrowsUserError([&] { limited.PasteText(text); }, {"más de " + std::to_string(rows - 1) + " filas"}));
    EXPECT_EQ(limited.RowCount(), 1);
}

// A builder's input: rows of cells as a reader hands them over, each row then ended.
WithholdingsTable Build(const Rows& rows, WithholdingsTable::Limits limits = {}) {
    WithholdingsTable::Builder builder(limits);
    for (const auto& row : rows) {
        for (const auto& cell : row) builder.AppendCell(cell);
        builder.EndRow();
    }
    return builder.Finish();
}

TEST(WithholdingsTableBuilder, KeepsCellsAsGivenAndDropsOnlyBlankEnds) {
    struct Case {
        const char* what;
        Rows input;
        Rows cells;  // the whole rectangle, empty cells included
    };
    const std::vector<Case> cases = {
        {"nothing", {}, {{""}}},
        {"only blank rows", {{}, {"", ""}}, {{""}}},
        {"empty cells at the left stay under their headers",
         {{"a", "b", "c"}, {"", "", "x"}},
         {{"a", "b", "c"}, {"", "", "x"}}},
        {"empty cells at the right make no cells",
         {{"a", "b", "", ""}, {"1", "", ""}},
         {{"a", "b"}, {"1", ""}}},
        {"blank rows take no row", {{"a"}, {"", "", ""}, {}, {"b", ""}}, {{"a"}, {"b"}}},
        {"cells keep every byte: TAB, CR LF, blanks, NUL",
         {{" a\t", "b\r\nc", std::string("\0", 1)}},
         {{" a\t", "b\r\nc", std::string("\0", 1)}}},
        {"a wider row widens the table", {{"a"}, {"1", "2"}}, {{"a", ""}, {"1", "2"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(AllCells(Build(c.input)), c.cells) << c.what;
}

TEST(WithholdingsTableBuilder, CellsShareOneBufferAndTheBuilderStartsAgain) {
    WithholdingsTable::Builder builder;
    for (const char* cell : {"ab", "", "cd"}) builder.AppendCell(cell);
    builder.EndRow();
    builder.AppendCell("ef");  // an unended row is ended by Finish
    const WithholdingsTable t = builder.Finish();
    EXPECT_EQ(AllCells(t), (Rows{{"ab", "", "cd"}, {"ef", "", ""}}));
    EXPECT_EQ(t.Cell(0, 0).data() + 4, t.Cell(2, 0).data());
    EXPECT_EQ(t.Cell(2, 0).data() + 3, t.Cell(0, 1).data());
    EXPECT_EQ(AllCells(builder.Finish()), (Rows{{""}}));
}

// Feeds a builder as a file reader does: cells split at '|', rows at LF, each cell a slice of the
// text, except one that begins with '~', which comes from elsewhere without its '~' (as a quoted
// cell loses its quotes). Reads each cell's following byte before the cell is written, as the
// in-place builder allows.
void Feed(WithholdingsTable::Builder& builder, std::string_view s) {
    std::string elsewhere;
    std::size_t begin = 0;
    for (std::size_t i = 0; i <= s.size(); ++i) {
        if (i < s.size() && s[i] != '|' && s[i] != '\n') continue;
        std::string_view cell = s.substr(begin, i - begin);
        const char stop = i < s.size() ? s[i] : '\n';
        if (cell.starts_with('~')) {
            elsewhere = cell.substr(1);
            cell = elsewhere;
        }
        if (i < s.size() || begin < i) builder.AppendCell(cell);
        if (stop == '\n') builder.EndRow();
        begin = i + 1;
    }
}

// The in-place builder must give what the ordinary builder gives, over the source's own bytes.
TEST(WithholdingsTableBuilder, InPlaceGivesTheSameTableOverItsSource) {
    const std::vector<const char*> sources = {
        "a|bb|ccc\n1|22|333\n",
        "a|b||\n||\n\n|x|yy\nlast",  // empty cells at the right, blank rows, no final line end
        "~ab|c\n~x|~|d\nz",          // cells shorter than where they were read, one empty
        "|\n~\n",                    // only blank rows: nothing
        "",
    };
    for (const char* text : sources) {
        WithholdingsTable::Builder ordinary;
        Feed(ordinary, text);
        std::string source = text;
        source.reserve(source.size() + 16);  // as a file is read, with room past its end
        const char* const bytes = source.data();
        WithholdingsTable::Builder in_place({}, std::move(source));
        Feed(in_place, in_place.Source());
        const WithholdingsTable built = in_place.Finish();
        EXPECT_EQ(AllCells(built), AllCells(ordinary.Finish())) << text;
        if (built.RowCount() > 1) {
            EXPECT_EQ(built.Cell(0, 0).data(), bytes) << text;
        }
    }
}

TEST(WithholdingsTableBuilder, BeyondLimitsIsAnErrorNamingTheLimit) {
    struct Case {
        WithholdingsTable::Limits limits;
        Rows rows;
        std::string fragment;  // empty: the rows fit
    };
    const std::vector<Case> cases = {
        // Each cell takes its bytes plus one separator: 7 bytes here.
        {{7, 100, 100}, {{"ab", "c"}, {"d"}}, ""},
        {{6, 100, 100}, {{"ab", "c"}, {"d"}}, "hasta 6 bytes"},
        {{100, 2, 100}, {{"a"}, {""}, {"b"}}, ""},
        {{100, 2, 100}, {{"a"}, {"b"}, {"c"}}, "más de 2 filas"},
        {{100, 100, 2}, {{"a", "b", "", ""}}, ""},
        {{100, 100, 2}, {{"a", "b"}, {"c", "d", "e"}}, "La fila 2 del archivo tiene más de 2 columnas"},
    };
    for (const auto& c : cases) {
        try {
            const WithholdingsTable t = Build(c.rows, c.limits);
            EXPECT_TRUE(c.fragment.empty()) << "no error for " << c.fragment;
        } catch (const UserError& e) {
            EXPECT_NE(std::string(e.what()).find(c.fragment.empty() ? "\x01" : c.fragment), std::string::npos)
                << e.what();
        }
    }
}

TEST(WithholdingsTable, ReplaceCellsChangesOnlyTheCellsNamed) {
    struct Case {
        const char* what;
        std::vector<WithholdingsTable::CellEdit> edits;
        Rows cells;
    };
    const std::vector<Case> cases = {
        {"nothing", {}, {{"RIF", "Monto", "Tasa"}, {"v1", "1.234,50", ""}, {"v2", "7", "3"}}},
        {"longer and shorter texts",
         {{0, 1, "V000000001"}, {1, 1, "1234.50"}, {2, 2, ""}},
         {{"RIF", "Monto", "Tasa"}, {"V000000001", "1234.50", ""}, {"v2", "7", ""}}},
        {"past the end of a short row",
         {{2, 1, "5"}},
         {{"RIF", "Monto", "Tasa"}, {"v1", "1.234,50", "5"}, {"v2", "7", "3"}}},
        {"a header and a TAB kept inside a cell",
         {{0, 0, "RifRetenido"}, {0, 2, "a\tb"}},
         {{"RifRetenido", "Monto", "Tasa"}, {"v1", "1.234,50", ""}, {"a\tb", "7", "3"}}},
    };
    for (const Case& c : cases) {
        WithholdingsTable t;
        t.PasteText("RIF\tMonto\tTasa\r\nv1\t1.234,50\r\nv2\t7\t3\r\n");
        t.ReplaceCells(c.edits);
        EXPECT_EQ(AllCells(t), c.cells) << c.what;
        EXPECT_EQ(t.ColCount(), 3) << c.what;
        EXPECT_EQ(t.RowCount(), 3) << c.what;
    }
    // A text that would pass the limits changes nothing.
    WithholdingsTable t({20, 10, 10});
    t.PasteText("a\tb\r\n");
    EXPECT_THROW(t.ReplaceCells({{0, 0, std::string(30, 'x')}}), UserError);
    EXPECT_EQ(AllCells(t), (Rows{{"a", "b"}}));
}

}  // namespace
