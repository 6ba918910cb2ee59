#include "importar/PackageScan.h"

#include <libxml/parser.h>
#include <libxml/xmlreader.h>

#include <orcus/zip_archive.hpp>
#include <orcus/zip_archive_stream.hpp>

#include "importar/OrcusInterfaces.h"
#include "importar/References.h"

std::string CannotReadMessage(const std::string& file) {
    return "El libro " + file +
           " fue escrito de una forma que este programa no sabe leer (rutas absolutas o textos en "
           "línea, como los escriben algunas bibliotecas de programación). Ábralo en su hoja de "
           "cálculo, guárdelo y vuelva a abrirlo aquí.";
}

namespace {

// The parts of an .xlsx file that say which sheet is where: the workbook names its sheets and
// their relationship ids, its relationships part maps each id to a part.
// Each sheet's part by sheet name, or nothing when the workbook is not laid out as expected.
std::optional<std::vector<SheetPart>> SheetParts(std::string_view archive,
                                                 const std::vector<ZipPart>& parts) {
    auto find = [&parts](std::string_view name) -> const ZipPart* {
        for (const ZipPart& part : parts)
            if (part.name == name) return &part;
        return nullptr;
    };
    // Every element named `element` of a small part, as the attributes asked for.
    auto elements = [&](const ZipPart* part, std::string_view element, std::vector<std::string_view> names) {
        std::vector<std::vector<std::string>> found;
        const std::optional<std::string> text = part ? ReadZipPart(archive, *part) : std::nullopt;
        if (!text) return found;
        xmlTextReaderPtr reader =
            xmlReaderForMemory(text->data(), static_cast<int>(text->size()), nullptr, nullptr,
                               XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
        if (!reader) return found;
        while (xmlTextReaderRead(reader) == 1) {
            if (xmlTextReaderNodeType(reader) != XML_READER_TYPE_ELEMENT) continue;
            if (reinterpret_cast<const char*>(xmlTextReaderConstLocalName(reader)) != element) continue;
            found.emplace_back();
            for (const std::string_view name : names) {
                std::string value;
                // Attributes by local name: "id" is "r:id" in the workbook.
                for (int more = xmlTextReaderMoveToFirstAttribute(reader); more == 1;
                     more = xmlTextReaderMoveToNextAttribute(reader)) {
                    if (reinterpret_cast<const char*>(xmlTextReaderConstLocalName(reader)) == name) {
                        value = reinterpret_cast<const char*>(xmlTextReaderConstValue(reader));
                        break;
                    }
                }
                xmlTextReaderMoveToElement(reader);
                found.back().push_back(std::move(value));
            }
        }
        xmlFreeTextReader(reader);
        return found;
    };
    // A relationship's target, relative to the folder of the part that names it, or absolute.
    auto resolve = [](std::string_view folder, std::string_view target) {
        if (target.starts_with('/')) return std::string(target.substr(1));
        std::string path(folder);
        while (target.starts_with("../") && !path.empty()) {
            path.pop_back();
            path.erase(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
            target.remove_prefix(3);
        }
        return path + std::string(target);
    };
    std::string workbook = "xl/workbook.xml";
    for (const auto& rel : elements(find("_rels/.rels"), "Relationship", {"Type", "Target"}))
        if (rel[0].ends_with("/officeDocument")) workbook = resolve("", rel[1]);
    const std::size_t slash = workbook.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : workbook.substr(0, slash + 1);
    const std::string file = workbook.substr(folder.size());
    const auto rels = elements(find(folder + "_rels/" + file + ".rels"), "Relationship", {"Id", "Target"});
    std::vector<SheetPart> sheets;
    for (const auto& sheet : elements(find(workbook), "sheet", {"name", "id"})) {
        const ZipPart* part = nullptr;
        for (const auto& rel : rels)
            if (rel[0] == sheet[1]) part = find(resolve(folder, rel[1]));
        if (!part) return std::nullopt;
        sheets.push_back(SheetPart{sheet[0], *part});
    }
    if (sheets.empty()) return std::nullopt;
    return sheets;
}

// liborcus finds a workbook's parts only by paths relative to the part that names them; a part named
// by an absolute path ("/xl/worksheets/sheet1.xml", as some libraries write) would be skipped without a
// word, and its sheet would read empty.
// It also drops a sheet's inline texts (<is>), so a workbook whose sheets liborcus reads (`sheets`)
// and that holds any is refused rather than read with empty cells in their place.
// Also hands back the styles part's text, for Styles::Preload, and the largest sheet's size, for
// Sheet::Expect.
bool HasPartsLiborcusSkips(std::string_view bytes, bool sheets, std::string& styles, SheetSize& largest) {
    try {
        orcus::zip_archive_stream_blob stream(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        orcus::zip_archive archive(&stream);
        archive.load();
        std::vector<unsigned char> rels;
        for (std::size_t i = 0; i < archive.get_file_entry_count(); ++i) {
            const std::string_view entry = archive.get_file_entry_name(i);
            const bool relations = entry.ends_with(".rels") && entry != "_rels/.rels";
            const bool sheet = sheets && entry.starts_with("xl/worksheets/") && entry.ends_with(".xml");
            if (entry == "xl/styles.xml") {
                rels.clear();
                if (archive.read_file_entry(entry, rels)) styles.assign(rels.begin(), rels.end());
                continue;
            }
            if (!relations && !sheet) continue;
            rels.clear();
            if (!archive.read_file_entry(entry, rels)) continue;
            const std::string_view text(reinterpret_cast<const char*>(rels.data()), rels.size());
            if (relations && (text.find("Target=\"/") != std::string_view::npos ||
                              text.find("Target='/") != std::string_view::npos))
                return true;
            if (sheet && text.find("<is>") != std::string_view::npos) return true;
            // <dimension ref="A1:G100001"/>, near the start of the sheet.
            constexpr std::string_view kDimension = "<dimension ref=\"";
            const std::size_t at = text.substr(0, 4096).find(kDimension);
            if (sheet && at != std::string_view::npos && text.size() > largest.xml_bytes) {
                const std::string_view ref = text.substr(at + kDimension.size());
                const ss::src_range_t range = References().resolve_range(ref.substr(0, ref.find('"')));
                largest = {static_cast<std::size_t>(range.last.row) + 1,
                           static_cast<std::size_t>(range.last.column) + 1, text.size()};
            }
        }
    } catch (const std::exception&) {
    }
    return false;
}

// An .ods saved with a password keeps its parts encrypted; its manifest says so.
bool IsEncryptedOds(std::string_view bytes) {
    try {
        orcus::zip_archive_stream_blob stream(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        orcus::zip_archive archive(&stream);
        archive.load();
        std::vector<unsigned char> manifest;
        if (!archive.read_file_entry("META-INF/manifest.xml", manifest)) return false;
        const std::string_view text(reinterpret_cast<const char*>(manifest.data()), manifest.size());
        return text.find("encryption-data") != std::string_view::npos;
    } catch (const std::exception&) {
        return false;  // the reader itself reports what is wrong with the zip
    }
}

}  // namespace

PackageScan ScanPackage(std::string_view bytes, FileFormat format) {
    PackageScan scan;
    if (format == FileFormat::Ods) {
        scan.encrypted = IsEncryptedOds(bytes);
        return scan;
    }
    if (const std::optional<std::vector<ZipPart>> parts = ReadZipDirectory(bytes))
        scan.sheets = SheetParts(bytes, *parts);
    scan.unreadable = HasPartsLiborcusSkips(bytes, !scan.sheets, scan.styles, scan.largest);
    return scan;
}
