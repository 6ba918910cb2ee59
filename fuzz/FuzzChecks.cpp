/*
 * Runs the program's paste, export, settings and decoding code on arbitrary bytes and tests
 * properties that must hold whatever the input. Results are compared with slower, simpler
 * references or taken through a round trip. Each check returns an empty string when all holds,
 * otherwise a description of the first difference. The relation and decoding checks both end in
 * CheckPasteAndExport, while the settings check loads, saves and reloads. A UserError counts as a
 * legitimate refusal only where a check catches it and accepts it; other exceptions pass to the
 * caller.
 */
#include "fuzz/FuzzChecks.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "common/ByteSink.h"
#include "common/TextEncoding.h"
#include "common/UserError.h"
#include "configurar/SettingsFile.h"
#include "configurar/SettingsPages.h"
#include "retenciones/RelationFile.h"
#include "tabla/InputText.h"
#include "tabla/WithholdingsTable.h"
#include "tests/RelationXml.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

// The paste as plainly as it can be said: every LF without a CR in front becomes CR LF; lines at
// CR; blank lines (bytes <= 32 only) dropped; blanks trimmed from a line's end, and from its start
// those other than TAB up to its first TAB or other character; cells at TAB; then the columns at
// the left whose cell is blank in every row (a row too short for a column reads empty there) are
// removed.
Rows ReferencePaste(std::string_view input) {
    // The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 letters, would be
    // negative and pass for blanks.
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    std::string text;
    for (std::size_t i = 0; i < input.size(); ++i) {
        // The LF itself is kept and falls at the start of the next line, where the trimming
        // removes it: "a\nb" becomes "a\r\nb", split into "a" and "\nb", then "a" and "b".
        if (input[i] == '\n' && (i == 0 || input[i - 1] != '\r')) text += '\r';
        text += input[i];
    }
    Rows rows;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\r', at);
        if (end == std::string::npos) end = text.size();
        std::string_view line = std::string_view(text).substr(at, end - at);
        at = end + 1;
        // Past this test the line holds at least one byte that is not blank, so the two trimming
        // loops below stop before the line runs empty. A leading TAB stops the second one, since
        // it marks an empty first cell.
        if (std::all_of(line.begin(), line.end(), blank)) continue;
        while (blank(line.back())) line.remove_suffix(1);
        while (line.front() != '\t' && blank(line.front())) line.remove_prefix(1);
        auto& cells = rows.emplace_back();
        for (std::size_t from = 0;;) {
            const std::size_t tab = line.find('\t', from);
            cells.emplace_back(line.substr(from, tab == std::string_view::npos ? tab : tab - from));
            if (tab == std::string_view::npos) break;
            from = tab + 1;
        }
    }
    auto column_blank = [&](std::size_t c) {
        return std::all_of(rows.begin(), rows.end(), [&](const std::vector<std::string>& cells) {
            return c >= cells.size() || std::all_of(cells[c].begin(), cells[c].end(), blank);
        });
    };
    // Every row kept has a cell that is not blank, so the count stops within the shortest row and
    // the erase below stays in range. With no rows each column would pass as blank, hence the test
    // for empty. Rows {"", "a"} and {"", "", "b"} lose one column and become {"a"} and {"", "b"}.
    std::size_t drop = 0;
    while (!rows.empty() && column_blank(drop)) ++drop;
    for (auto& cells : rows) cells.erase(cells.begin(), cells.begin() + static_cast<std::ptrdiff_t>(drop));
    return rows;
}

// Compares size and cells with the reference. A paste that yields no rows must still leave a table
// of one row and one column with an empty cell, which is why both sizes are at least 1. Rows
// shorter than the widest are expected to read as empty up to the table's width.
std::string CheckTable(const WithholdingsTable& table, std::string_view text) {
    const Rows rows = ReferencePaste(text);
    std::size_t widest = 1;
    for (const auto& cells : rows) widest = std::max(widest, cells.size());
    if (table.RowCount() != static_cast<int>(std::max<std::size_t>(rows.size(), 1)))
        return "row count differs from the reference paste";
    if (table.ColCount() != static_cast<int>(widest)) return "column count differs from the reference paste";
    const std::vector<std::string> none;
    for (int r = 0; r < table.RowCount(); ++r) {
        const auto& cells = rows.empty() ? none : rows[static_cast<std::size_t>(r)];
        for (int c = 0; c < table.ColCount(); ++c) {
            const std::string expected = static_cast<std::size_t>(c) < cells.size() ? cells[c] : "";
            if (table.Cell(c, r) != expected) {
                return "cell (" + std::to_string(c) + ", " + std::to_string(r) +
                       ") differs from the reference";
            }
        }
    }
    return {};
}

// A refusal is fit to show only if it has a text and that text is valid UTF-8; the message may
// quote input bytes, so this is tested and not assumed.
std::string CheckUserMessage(const UserError& e) {
    const std::string_view message = e.what();
    if (message.empty()) return "an error without a message";
    if (!IsValidUtf8(message)) return "an error message that is not UTF-8";
    return {};
}

// Checks both outcomes of an export. If refused, nothing may have been written, and building the
// lines must be refused with the same message. If accepted, the bytes must equal the lines joined,
// and an independent XML parser must read back the RIF, the period and every cell.
std::string CheckExport(const WithholdingsTable& table, const std::string& rif, const std::string& year,
                        const std::string& month) {
    StringSink sink;
    try {
        WriteRelation(table, rif, year, month, sink);
    } catch (const UserError& e) {
        // The sink is filled directly, so a header written before the refusal would show up here
        // as a partial file.
        if (!sink.text.empty()) return "a refused export wrote bytes";
        try {
            BuildRelationLines(table, rif, year, month);
            return "the lines were built where the bytes were refused";
        } catch (const UserError& again) {
            if (std::string_view(again.what()) != e.what()) return "lines and bytes refuse differently";
        }
        return CheckUserMessage(e);
    }

    std::string joined;
    for (const std::string& line : BuildRelationLines(table, rif, year, month)) joined += line + "\r\n";
    if (joined != sink.text) return "the bytes are not the lines joined with CR LF";

    ParsedRelation parsed;
    std::string error;
    if (!ParseRelationXml(sink.text, parsed, &error)) return "libxml2 rejects the export: " + error;
    if (parsed.rif_agente != rif) return "RifAgente reads back as \"" + parsed.rif_agente + "\"";
    if (parsed.periodo != year + month) return "Periodo reads back as \"" + parsed.periodo + "\"";
    // Row 0 holds the headers, which become element names, so a table of five rows must give four
    // blocks; block d is compared with row d + 1.
    if (parsed.details.size() != static_cast<std::size_t>(table.RowCount() - 1)) {
        return "DetalleRetencion count " + std::to_string(parsed.details.size()) + ", data rows " +
               std::to_string(table.RowCount() - 1);
    }
    for (std::size_t d = 0; d < parsed.details.size(); ++d) {
        const auto& elements = parsed.details[d];
        if (elements.size() != static_cast<std::size_t>(table.ColCount())) return "a block lacks elements";
        for (std::size_t c = 0; c < elements.size(); ++c) {
            const int col = static_cast<int>(c), row = static_cast<int>(d + 1);
            if (elements[c].first != table.Cell(col, 0)) return "an element is not named by its header";
            if (elements[c].second != table.Cell(col, row)) {
                return "element text of row " + std::to_string(row) + ", column " + std::to_string(col) +
                       " differs from the cell";
            }
        }
    }
    return {};
}

std::string CheckPasteAndExport(std::string text, const std::string& rif, const std::string& year,
                                const std::string& month) {
    // The text is moved into the table, so the reference needs a copy taken beforehand.
    const std::string copy = text;
    WithholdingsTable table;
    table.PasteText(std::move(text));
    std::string failure = CheckTable(table, copy);
    if (failure.empty()) failure = CheckExport(table, rif, year, month);
    return failure;
}

// ---- Settings -------------------------------------------------------------------------------------

// Loading as plainly as it can be said: a linear search for every key, a scan for every company.
void ReferenceLoad(std::string_view bytes, MemorySettingsPages& pages) {
    // Both loaders start from the same SettingsList, so what is compared is the search for keys
    // and the filling of pages, not the splitting of the file into lines. The first matching line
    // wins, and a key that is absent gives an empty text.
    const SettingsList list = SettingsList::FromFileBytes(bytes);
    auto find = [&](const std::string& key) -> std::string {
        for (std::size_t i = 0; i < list.LineCount(); ++i) {
            const std::string_view line = list.Line(i);
            const std::size_t eq = line.find('=');
            if (eq != std::string_view::npos && FoldsEqual(line.substr(0, eq), key)) {
                return std::string(line.substr(eq + 1));
            }
        }
        return {};
    };
    auto has_company = [&](int index) {
        const std::string needle = CompanyPrefix(index);
        for (std::size_t i = 0; i < list.LineCount(); ++i) {
            if (list.Line(i).starts_with(needle)) return true;
        }
        return false;
    };
    pages.GeneralPage().SetText(kFieldGeneral, find("generales_General"));
    // Companies are numbered from 0 without gaps: the first index that no line starts with ends
    // the loop, so with 0, 1 and 3 in the file only two are loaded.
    for (int index = 0; has_company(index); ++index) {
        // A page is added only when the index has none yet, so pages the object already holds are
        // filled first.
        if (pages.CompanyCount() <= index) pages.AppendCompanyPage();
        MemorySettingsPage& page = pages.CompanyPage(index);
        for (const std::string_view name : {kFieldNombre, kFieldRif, kFieldCodigo}) {
            page.SetText(name, find(CompanyPrefix(index) + "_" + std::string(name)));
        }
        page.SetCaption(page.Text(kFieldCodigo));
    }
}

// Gives the first difference in words, or an empty string when the pages agree. Captions are
// compared as well as fields, because loading sets them separately from the code field.
std::string ComparePages(MemorySettingsPages& a, MemorySettingsPages& b) {
    if (a.GeneralPage().Text(kFieldGeneral) != b.GeneralPage().Text(kFieldGeneral)) return "general value";
    if (a.CompanyCount() != b.CompanyCount()) {
        return "company count " + std::to_string(a.CompanyCount()) + " against " +
               std::to_string(b.CompanyCount());
    }
    for (int i = 0; i < a.CompanyCount(); ++i) {
        for (const std::string_view name : {kFieldNombre, kFieldRif, kFieldCodigo}) {
            if (a.CompanyPage(i).Text(name) != b.CompanyPage(i).Text(name)) {
                return "field " + std::string(name) + " of company " + std::to_string(i);
            }
        }
        if (a.CompanyPage(i).Caption() != b.CompanyPage(i).Caption())
            return "caption of company " + std::to_string(i);
    }
    return {};
}

// Takes the same bytes in two ways: as code page 1252, where every byte string must survive the
// trip to UTF-8 and back, and as UTF-8, where an accepted text must survive the opposite trip. The
// conversion to 1252 returns an optional, so a refusal in the first trip also counts as a
// difference.
std::string CheckCodePage(std::string_view bytes) {
    const std::string utf8 = Cp1252ToUtf8(bytes);
    if (!IsValidUtf8(utf8)) return "code page 1252 gave invalid UTF-8";
    if (Utf8ToCp1252(utf8) != std::string(bytes)) return "code page 1252 bytes do not round-trip";
    if (const auto encoded = Utf8ToCp1252(bytes)) {
        if (Cp1252ToUtf8(*encoded) != bytes) return "a text accepted by code page 1252 does not round-trip";
    } else if (IsValidUtf8(bytes)) {
        // Refused although valid: some character must really lie outside the code page.
        bool outside = false;
        char32_t cp;
        // Each character is converted alone to find one that is refused by itself. Decoding can
        // advance through the whole text because the bytes were found to be valid UTF-8 just
        // above.
        for (std::size_t at = 0; at < bytes.size();) {
            const std::size_t len = DecodeUtf8(bytes, at, cp);
            std::string one;
            AppendUtf8(one, cp);
            if (cp >= 0x80 && Utf8ToCp1252(one) == std::nullopt) outside = true;
            at += len;
        }
        if (!outside) return "code page 1252 refused a text it can hold";
    }
    return {};
}

// ---- Input decoding -------------------------------------------------------------------------------

std::string Utf16Of(std::string_view utf8, bool little_endian) {
    std::string out;
    auto unit = [&](char32_t u) {
        const char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
        out.push_back(little_endian ? lo : hi);
        out.push_back(little_endian ? hi : lo);
    };
    char32_t cp;
    for (std::size_t at = 0; at < utf8.size();) {
        const std::size_t len = DecodeUtf8(utf8, at, cp);
        // A length of 0 would leave the position unchanged and the loop without end.
        if (len == 0) return "<invalid>";
        // Characters above U+FFFF take two units: U+1F600 less 0x10000 is 0xF600, whose upper bits
        // give 0xD83D and whose lower ten give 0xDE00.
        if (cp >= 0x10000) {
            unit(0xD800 + ((cp - 0x10000) >> 10));
            unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            unit(cp);
        }
        at += len;
    }
    return out;
}

}  // namespace

// Cuts the input into the arguments of an export. The first three bytes set the lengths of RIF,
// year and month, at most 23, 7 and 3, and the remainder is the paste. Leading bytes 10, 4 and 2
// thus take ten, four and two bytes for the fields. Inputs under three bytes pass without a check.
std::string CheckRelation(const std::uint8_t* data, std::size_t size) {
    std::string_view in(reinterpret_cast<const char*>(data), size);
    if (in.size() < 3) return {};
    const std::size_t lengths[3] = {static_cast<unsigned char>(in[0]) % 24u,
                                    static_cast<unsigned char>(in[1]) % 8u,
                                    static_cast<unsigned char>(in[2]) % 4u};
    in.remove_prefix(3);
    std::string texts[3];
    for (int i = 0; i < 3; ++i) {
        texts[i] = std::string(in.substr(0, lengths[i]));
        // substr shortens a length that runs past the end, but remove_prefix does not and would be
        // undefined, hence the minimum. Fields after the data runs out are empty.
        in.remove_prefix(std::min(lengths[i], in.size()));
    }
    return CheckPasteAndExport(std::string(in), texts[0], texts[1], texts[2]);
}

// Loads the bytes with the program and with the reference, then saves and loads again. The file
// itself need not come back unchanged, since it may hold other lines; from the first save on,
// however, both pages and bytes must stay the same.
std::string CheckSettings(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    MemorySettingsPages first, reference;
    LoadConfigurationText(bytes, first);
    ReferenceLoad(bytes, reference);
    if (std::string diff = ComparePages(first, reference); !diff.empty()) {
        return "loading differs from the reference: " + diff;
    }

    std::string saved;
    try {
        saved = SaveConfigurationBytes(first);
    } catch (const UserError& e) {
        // Any bytes may be loaded, so a value that loading accepts and saving refuses is reported
        // as a failure, not taken as a valid refusal.
        return std::string("pages loaded from a file cannot be saved: ") + e.what();
    }
    MemorySettingsPages second;
    LoadConfigurationText(saved, second);
    if (std::string diff = ComparePages(first, second); !diff.empty()) return "not a fixed point: " + diff;
    if (SaveConfigurationBytes(second) != saved) return "saving the reloaded pages gives other bytes";

    return CheckCodePage(bytes);
}

// Sorts the input by its leading mark, then by whether it is valid UTF-8, and applies the test
// that fits each kind. Text that decodes correctly goes on through paste and export, so those also
// see characters that came from UTF-16 and code page 1252.
std::string CheckInputDecoding(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string_view view(bytes);
    std::string text;
    try {
        text = DecodeInputText(bytes);
    } catch (const UserError& e) {
        // Without a mark there is always a reading left, code page 1252 at the last, so only
        // marked input may be refused.
        if (!view.starts_with("\xFF\xFE") && !view.starts_with("\xFE\xFF") &&
            !view.starts_with("\xEF\xBB\xBF")) {
            return "unmarked input was refused";
        }
        return CheckUserMessage(e);
    }
    if (!IsValidUtf8(text)) return "decoding gave invalid UTF-8";
    if (view.starts_with("\xFF\xFE") || view.starts_with("\xFE\xFF")) {
        // FF FE marks little-endian and FE FF big-endian, so the first byte alone tells the order.
        // The mark's two bytes are left out of the comparison.
        if (Utf16Of(text, view[0] == '\xFF') != view.substr(2)) return "UTF-16 does not round-trip";
    } else if (view.starts_with("\xEF\xBB\xBF")) {
        if (text != view.substr(3)) return "UTF-8 after its mark changed";
    } else if (IsValidUtf8(view)) {
        if (text != bytes) return "unmarked UTF-8 changed";
    } else {
        // One character per byte, and the Latin-1 half is the byte itself.
        std::size_t at = 0, i = 0;
        char32_t cp;
        for (; at < text.size() && i < bytes.size(); ++i) {
            at += DecodeUtf8(text, at, cp);
            const auto b = static_cast<unsigned char>(bytes[i]);
            // From 0x80 to 0x9F code page 1252 differs from Latin-1, for example 0x80 is the euro
            // sign, U+20AC. Those bytes are covered by the round trip below instead.
            if ((b < 0x80 || b >= 0xA0) && cp != b) return "code page 1252 byte decoded wrongly";
        }
        // Both positions must reach their ends together; a surplus on either side means a
        // character was lost or added.
        if (at != text.size() || i != bytes.size()) return "code page 1252 is not one character per byte";
        if (Utf8ToCp1252(text) != bytes) return "code page 1252 input does not round-trip";
    }
    // The RIF, year and month are fixed here, so that the whole input goes to the text being
    // decoded.
    return CheckPasteAndExport(std::move(text), "J123456789", "2024", "01");
}
