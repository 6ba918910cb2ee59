#include "importar/SheetStream.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>

#include "common/UserError.h"
#include "importar/PackageScan.h"
#include "importar/References.h"

void SheetStream::Read(std::string_view archive, const ZipPart& part) {
    size_ = part.size;
    xmlSAXHandler sax{};
    sax.initialized = XML_SAX2_MAGIC;
    sax.startElementNs = &SheetStream::Start;
    sax.endElementNs = &SheetStream::End;
    sax.characters = &SheetStream::Text;
    sax.serror = [](void*, xmlErrorPtr) {};  // reported below, once
    parser_ = xmlCreatePushParserCtxt(&sax, this, nullptr, 0, nullptr);
    if (!parser_) throw std::bad_alloc();
    xmlCtxtUseOptions(parser_, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    bool failed = false;
    const bool whole = StreamZipPart(archive, part, [&](std::string_view chunk) {
        failed = xmlParseChunk(parser_, chunk.data(), static_cast<int>(chunk.size()), 0) != 0;
        return !failed && !error_;
    });
    if (whole && !failed && !error_) failed = xmlParseChunk(parser_, nullptr, 0, 1) != 0;
    std::string problem;
    if (failed && !error_) {
        const xmlError* e = xmlCtxtGetLastError(parser_);
        problem = e && e->message ? e->message : "";
        while (!problem.empty() && (problem.back() == '\n' || problem.back() == ' ')) problem.pop_back();
        problem = " (línea " + std::to_string(e ? e->line : 0) + ": " + problem + ")";
    }
    xmlFreeParserCtxt(parser_);
    parser_ = nullptr;
    if (error_) std::rethrow_exception(error_);
    if (!whole) {
        throw UserError("El libro " + file_ +
                        " está dañado: el archivo zip que lo contiene está incompleto o roto. Pida una "
                        "copia nueva del archivo.");
    }
    if (failed)
        throw UserError("El libro " + file_ + " está dañado: una de sus hojas no es XML válido" + problem +
                        ".");
}

void SheetStream::OnStart(std::string_view name, int count, const xmlChar** attributes) {
    // Each attribute is five pointers: local name, prefix, namespace, value, value's end.
    auto attribute = [&](std::string_view wanted) -> std::optional<std::string_view> {
        for (int i = 0; i < count; ++i) {
            const xmlChar** a = attributes + 5 * i;
            if (Name(a[0]) == wanted)
                return std::string_view(reinterpret_cast<const char*>(a[3]),
                                        static_cast<std::size_t>(a[4] - a[3]));
        }
        return std::nullopt;
    };
    if (name == "c") {
        const std::optional<std::string_view> at = attribute("r");
        if (at) {
            const ss::src_address_t address = References().resolve_address(*at);
            row_ = address.row;
            col_ = address.column;
        } else {
            ++col_;
        }
        type_ = attribute("t").value_or("");
        const std::optional<std::string_view> xf = attribute("s");
        has_xf_ = xf.has_value();
        xf_ = 0;
        if (xf) std::from_chars(xf->data(), xf->data() + xf->size(), xf_);
        has_formula_ = has_value_ = false;
        value_.clear();
    } else if (name == "v") {
        in_value_ = has_value_ = true;
        value_.clear();
    } else if (name == "f") {
        has_formula_ = true;
    } else if (name == "row") {
        const std::optional<std::string_view> r = attribute("r");
        row_ = r ? static_cast<ss::row_t>(std::strtol(std::string(*r).c_str(), nullptr, 10) - 1) : row_ + 1;
        col_ = -1;
    } else if (name == "is") {
        throw UserError(CannotReadMessage(file_));
    } else if (name == "dimension") {
        if (const std::optional<std::string_view> ref = attribute("ref")) {
            const ss::src_range_t range = References().resolve_range(*ref);
            sheet_.Expect(static_cast<std::size_t>(range.last.row) + 1,
                          static_cast<std::size_t>(range.last.column) + 1, size_);
        }
    }
}

void SheetStream::Cell() {
    if (has_xf_) sheet_.set_format(row_, col_, xf_);
    if (has_formula_ && (!has_value_ || (value_.empty() && type_ != "str"))) sheet_.MissingResult(row_, col_);
    if (!has_value_) return;
    if (type_ == "s") {
        std::size_t index = SIZE_MAX;  // a damaged index names a text the workbook does not hold
        std::from_chars(value_.data(), value_.data() + value_.size(), index);
        sheet_.set_string(row_, col_, static_cast<ss::string_id_t>(std::min<std::size_t>(index, UINT32_MAX)));
    } else if (type_ == "b") {
        sheet_.set_bool(row_, col_, value_ != "0");
    } else if (type_ == "str" || type_ == "e" || type_ == "inlineStr") {
        sheet_.set_auto(row_, col_, value_);
    } else if (int y, m, d; type_ == "d" && std::sscanf(value_.c_str(), "%4d-%2d-%2d", &y, &m, &d) == 3) {
        sheet_.set_date_time(row_, col_, y, m, d, 0, 0, 0);
    } else {
        // A number, read without the locale's decimal separator; text that is none is kept as text.
        double number = 0;
        const auto [end, error] = std::from_chars(value_.data(), value_.data() + value_.size(), number);
        if (error == std::errc() && end == value_.data() + value_.size())
            sheet_.set_value(row_, col_, number);
        else if (!value_.empty())
            sheet_.set_auto(row_, col_, value_);
    }
}
