/*
 * Feeds raw bytes to ReadWithholdings and turns whatever happens into a verdict text. CheckOpen
 * does the judging, and the public functions differ in the format they pass to it. Four of them
 * hand the input over as it is; CheckOpenSheetXml first makes it the worksheet part of a small
 * package, which StoredZip assembles from the number fields that Le writes. Nothing is kept
 * between calls, so one input can be run again on its own.
 */
#include "fuzz/ImportChecks.h"

#include <exception>
#include <new>
#include <string_view>

#include "common/UserError.h"
#include "importar/OpenFile.h"

namespace {

// Opening and being refused with a UserError that has a message are both good outcomes and fall
// through to the empty result. The limits are left at their defaults, and "entrada" stands in for
// the file's name.
std::string CheckOpen(const std::uint8_t* data, std::size_t size, FileFormat format) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    try {
        const OpenedFile opened = ReadWithholdings(bytes, format, "", "entrada");
        if (opened.table.RowCount() < 0 || opened.table.ColCount() < 0) return "negative table size";
    } catch (const UserError& e) {
        if (std::string_view(e.what()).empty()) return "UserError without a message";
    } catch (const std::bad_alloc&) {
        // std::bad_alloc derives from std::exception, so its handler has to come before the
        // general one to give its own verdict. Running out of memory counts as a failure here, not
        // as a refusal.
        return "std::bad_alloc escaped the reader";
    } catch (const std::exception& e) {
        return std::string("exception other than UserError: ") + e.what();
    }
    return {};
}

// Lowest byte first, as zip headers hold their numbers: Le(20, 2) gives 0x14 0x00. Bits above the
// width asked for are dropped.
std::string Le(std::uint32_t value, int bytes) {
    std::string s;
    for (int i = 0; i < bytes; ++i) s += static_cast<char>((value >> (8 * i)) & 0xFF);
    return s;
}

// A zip archive of stored (uncompressed) parts; the reader does not check their CRC.
std::string StoredZip(const std::vector<std::pair<std::string, std::string>>& parts) {
    std::string archive, directory;
    for (const auto& [name, text] : parts) {
        // The run of fields that a part's local header and its directory entry have in common. The
        // size appears twice because the compressed and the plain size are equal in a stored part.
        const std::string common = Le(20, 2) + Le(0, 2) + Le(0, 2) + Le(0, 4) + Le(0, 4) +
                                   Le(static_cast<std::uint32_t>(text.size()), 4) +
                                   Le(static_cast<std::uint32_t>(text.size()), 4) +
                                   Le(static_cast<std::uint32_t>(name.size()), 2) + Le(0, 2);
        // The entry records where the part's local header starts, which is the archive's length
        // before the part is appended; swapping these two statements would point each entry past
        // its own part.
        directory += "PK\x01\x02" + Le(20, 2) + common + Le(0, 2) + Le(0, 2) + Le(0, 2) + Le(0, 4) +
                     Le(static_cast<std::uint32_t>(archive.size()), 4) + name;
        archive += "PK\x03\x04" + common + name + text;
    }
    const auto count = static_cast<std::uint32_t>(parts.size());
    return archive + directory + "PK\x05\x06" + Le(0, 4) + Le(count, 2) + Le(count, 2) +
           Le(static_cast<std::uint32_t>(directory.size()), 4) +
           Le(static_cast<std::uint32_t>(archive.size()), 4) + Le(0, 2);
}

}  // namespace

std::string CheckOpenXlsx(const std::uint8_t* data, std::size_t size) {
    return CheckOpen(data, size, FileFormat::Xlsx);
}
std::string CheckOpenOds(const std::uint8_t* data, std::size_t size) {
    return CheckOpen(data, size, FileFormat::Ods);
}
std::string CheckOpenCsv(const std::uint8_t* data, std::size_t size) {
    return CheckOpen(data, size, FileFormat::Csv);
}
std::string CheckOpenRelation(const std::uint8_t* data, std::size_t size) {
    return CheckOpen(data, size, FileFormat::Relation);
}

std::string CheckOpenSheetXml(const std::uint8_t* data, std::size_t size) {
    // The fixed parts give the sheet's cells something to refer to: shared strings 0 to 2 (plain,
    // empty and rich text) and cell styles 0 to 2 (general, a built-in date, and "000").
    const std::string archive = StoredZip({
        {"_rels/.rels",
         "<Relationships><Relationship Id=\"r\" Type=\"x/officeDocument\" "
         "Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml",
         "<workbook><sheets><sheet name=\"H\" r:id=\"r1\" xmlns:r=\"r\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<Relationships><Relationship Id=\"r1\" Type=\"x/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
         "<Relationship Id=\"r2\" Type=\"x/sharedStrings\" Target=\"sharedStrings.xml\"/>"
         "<Relationship Id=\"r3\" Type=\"x/styles\" Target=\"styles.xml\"/></Relationships>"},
        {"xl/sharedStrings.xml", "<sst><si><t>a</t></si><si><t/></si><si><r><t>b</t></r></si></sst>"},
        {"xl/styles.xml",
         "<styleSheet><numFmts><numFmt numFmtId=\"164\" formatCode=\"000\"/></numFmts><cellXfs><xf "
         "numFmtId=\"0\"/>"
         "<xf numFmtId=\"14\"/><xf numFmtId=\"164\"/></cellXfs></styleSheet>"},
        {"xl/worksheets/sheet1.xml", std::string(reinterpret_cast<const char*>(data), size)},
    });
    return CheckOpen(reinterpret_cast<const std::uint8_t*>(archive.data()), archive.size(), FileFormat::Xlsx);
}
