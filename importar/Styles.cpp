#include "importar/Styles.h"

#include <libxml/parser.h>
#include <libxml/xmlreader.h>

#include <cstdlib>

NumberFormatKind Styles::KindOfXf(std::size_t xf) const {
    if (xf >= xf_formats_.size()) return {};
    const std::size_t id = xf_formats_[xf];
    if (IsBuiltInDateFormat(id)) return {true, 0};
    for (const auto& [format_id, code] : formats_)
        if (format_id == id) return KindOfFormatCode(code);
    return {};
}

bool Styles::Preload(std::string_view styles_xml) {
    preloaded_ = true;
    xmlTextReaderPtr reader =
        xmlReaderForMemory(styles_xml.data(), static_cast<int>(styles_xml.size()), nullptr, nullptr,
                           XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!reader) return false;
    auto attribute = [reader](const char* name) {
        xmlChar* value = xmlTextReaderGetAttribute(reader, BAD_CAST name);
        std::string text = value ? reinterpret_cast<const char*>(value) : "";
        xmlFree(value);
        return text;
    };
    bool in_cell_xfs = false;
    int more = 0;
    while ((more = xmlTextReaderRead(reader)) == 1) {
        const std::string_view name = reinterpret_cast<const char*>(xmlTextReaderConstLocalName(reader));
        const int type = xmlTextReaderNodeType(reader);
        if (name == "cellXfs") {
            in_cell_xfs = type == XML_READER_TYPE_ELEMENT && !xmlTextReaderIsEmptyElement(reader);
        } else if (type == XML_READER_TYPE_ELEMENT && name == "numFmt") {
            formats_.emplace_back(std::strtoull(attribute("numFmtId").c_str(), nullptr, 10),
                                  attribute("formatCode"));
        } else if (type == XML_READER_TYPE_ELEMENT && name == "xf" && in_cell_xfs) {
            xf_formats_.push_back(std::strtoull(attribute("numFmtId").c_str(), nullptr, 10));
        }
    }
    xmlFreeTextReader(reader);
    return more == 0;
}
