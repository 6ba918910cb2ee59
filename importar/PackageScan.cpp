#include "importar/PackageScan.h"

#include <libxml/parser.h>
#include <libxml/xmlreader.h>

#include <algorithm>
#include <cctype>
#include <unordered_map>

#include "common/UserError.h"

namespace {

std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

std::string Damaged(const std::string& file, std::string_view what, std::string_view why) {
    return "El libro " + file + " está dañado: " + std::string(what) + " " + std::string(why) + ".";
}

// Every element named `element` of a small part's XML, with the attributes asked for by local name
// ("id" is "r:id" in the workbook), an absent one empty.
std::vector<std::vector<std::string>> Elements(const std::string& text, std::string_view element,
                                               const std::vector<std::string_view>& names,
                                               const std::string& file, std::string_view what) {
    std::vector<std::vector<std::string>> found;
    xmlTextReaderPtr reader = xmlReaderForMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr,
                                                 XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!reader) throw std::bad_alloc();
    int more = 0;
    while ((more = xmlTextReaderRead(reader)) == 1) {
        if (xmlTextReaderNodeType(reader) != XML_READER_TYPE_ELEMENT) continue;
        if (reinterpret_cast<const char*>(xmlTextReaderConstLocalName(reader)) != element) continue;
        found.emplace_back();
        for (const std::string_view name : names) {
            std::string value;
            for (int next = xmlTextReaderMoveToFirstAttribute(reader); next == 1;
                 next = xmlTextReaderMoveToNextAttribute(reader)) {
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
    if (more < 0) throw UserError(Damaged(file, what, "no es XML válido"));
    return found;
}

// A relationship's target, relative to the folder of the part that names it, or absolute.
std::string Resolve(std::string_view folder, std::string_view target) {
    if (target.starts_with('/')) return std::string(target.substr(1));
    std::string path(folder);
    for (;;) {
        if (target.starts_with("./")) {
            target.remove_prefix(2);
        } else if (target.starts_with("../")) {
            if (!path.empty()) path.pop_back();
            const std::size_t slash = path.find_last_of('/');
            path.erase(slash == std::string::npos ? 0 : slash + 1);
            target.remove_prefix(3);
        } else {
            break;
        }
    }
    return path + std::string(target);
}

bool IsTrue(std::string_view value) { return value == "1" || value == "true"; }

}  // namespace

std::string ReadSmallPart(std::string_view archive, const ZipPart& part, const std::string& file,
                          std::string_view what) {
    std::optional<std::string> text = ReadZipPart(archive, part);
    if (!text) throw UserError(Damaged(file, what, "no se puede descomprimir"));
    // A document type would bring entities, which libxml2 expands: a few hundred bytes that reference
    // each other make minutes of work. No part of a workbook declares one.
    if (text->find("<!DOCTYPE") != std::string::npos) {
        throw UserError("El libro " + file + " no se abrió: " + std::string(what) +
                        " declara un tipo de documento (<!DOCTYPE>), que ningún libro lleva.");
    }
    return std::move(*text);
}

PackageScan ScanPackage(std::string_view archive, const std::vector<ZipPart>& parts,
                        const std::string& file) {
    // Part names are compared without regard to letter case, as the format says.
    std::unordered_map<std::string, const ZipPart*> by_name;
    for (const ZipPart& part : parts) by_name.emplace(Lower(part.name), &part);
    auto find = [&by_name](std::string_view name) -> const ZipPart* {
        const auto found = by_name.find(Lower(name));
        return found == by_name.end() ? nullptr : found->second;
    };
    auto elements = [&](const ZipPart* part, std::string_view element, std::vector<std::string_view> names,
                        std::string_view what) {
        if (!part) return std::vector<std::vector<std::string>>{};
        return Elements(ReadSmallPart(archive, *part, file, what), element, names, file, what);
    };

    std::string workbook = "xl/workbook.xml";
    for (const auto& rel :
         elements(find("_rels/.rels"), "Relationship", {"Type", "Target"}, "la parte de sus relaciones"))
        if (rel[0].ends_with("/officeDocument")) workbook = Resolve("", rel[1]);
    const std::size_t slash = workbook.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : workbook.substr(0, slash + 1);
    const std::string rels_name = folder + "_rels/" + workbook.substr(folder.size()) + ".rels";

    PackageScan scan;
    std::unordered_map<std::string, std::string> targets;  // relationship id → part name
    for (const auto& rel : elements(find(rels_name), "Relationship", {"Id", "Type", "Target"},
                                    "la parte de las relaciones de su libro")) {
        const std::string target = Resolve(folder, rel[2]);
        targets.emplace(rel[0], target);
        const ZipPart* part = find(target);
        if (part && rel[1].ends_with("/sharedStrings")) scan.shared_strings = *part;
        if (part && rel[1].ends_with("/styles")) scan.styles = *part;
    }
    // A workbook written without these relationships still keeps them at their usual names.
    if (!scan.shared_strings && find(folder + "sharedStrings.xml"))
        scan.shared_strings = *find(folder + "sharedStrings.xml");
    if (!scan.styles && find(folder + "styles.xml")) scan.styles = *find(folder + "styles.xml");

    const ZipPart* workbook_part = find(workbook);
    if (!workbook_part) return scan;
    const std::string text = ReadSmallPart(archive, *workbook_part, file, "la parte de su libro");
    for (const auto& pr : Elements(text, "workbookPr", {"date1904"}, file, "la parte de su libro"))
        scan.date1904 = IsTrue(pr[0]);
    for (const auto& sheet : Elements(text, "sheet", {"name", "id"}, file, "la parte de su libro")) {
        SheetPart sheet_part{sheet[0], std::nullopt};
        if (const auto target = targets.find(sheet[1]); target != targets.end())
            if (const ZipPart* part = find(target->second)) sheet_part.part = *part;
        scan.sheets.push_back(std::move(sheet_part));
    }
    return scan;
}

bool IsEncryptedOds(std::string_view bytes) {
    const std::optional<std::vector<ZipPart>> parts = ReadZipDirectory(bytes);
    if (!parts) return false;  // the reader itself reports what is wrong with the zip
    for (const ZipPart& part : *parts) {
        if (part.name != "META-INF/manifest.xml") continue;
        const std::optional<std::string> manifest = ReadZipPart(bytes, part);
        return manifest && manifest->find("encryption-data") != std::string::npos;
    }
    return false;
}
