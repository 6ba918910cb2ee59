#pragma once

#include <libxml/parser.h>

#include <exception>
#include <string>
#include <string_view>

#include "importar/OrcusInterfaces.h"
#include "importar/Sheet.h"
#include "importar/ZipParts.h"

// A sheet's XML read as it is inflated, 64 KB at a time, by libxml2's push parser, and handed to
// Sheet cell by cell: the part is never held whole. Formula cells give the result the file keeps
// beside them.
class SheetStream {
  public:
    SheetStream(Sheet& sheet, std::string_view file) : sheet_(sheet), file_(file) {}

    void Read(std::string_view archive, const ZipPart& part);

  private:
    // Runs a step of the parse; an exception stops the parser and is thrown again once it has
    // returned, never through libxml2's own frames.
    template <typename Step>
    void Guarded(Step step) {
        if (error_) return;
        try {
            step();
        } catch (...) {
            error_ = std::current_exception();
            xmlStopParser(parser_);
        }
    }

    static std::string_view Name(const xmlChar* name) { return reinterpret_cast<const char*>(name); }

    static void Start(void* self, const xmlChar* name, const xmlChar*, const xmlChar*, int, const xmlChar**,
                      int count, int, const xmlChar** attributes) {
        auto& s = *static_cast<SheetStream*>(self);
        s.Guarded([&] { s.OnStart(Name(name), count, attributes); });
    }
    static void End(void* self, const xmlChar* name, const xmlChar*, const xmlChar*) {
        auto& s = *static_cast<SheetStream*>(self);
        s.Guarded([&] { s.OnEnd(Name(name)); });
    }
    static void Text(void* self, const xmlChar* text, int size) {
        auto& s = *static_cast<SheetStream*>(self);
        if (s.in_value_) {
            s.Guarded([&] {
                s.value_.append(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size));
            });
        }
    }

    void OnStart(std::string_view name, int count, const xmlChar** attributes);

    void OnEnd(std::string_view name) {
        if (name == "v") {
            in_value_ = false;
        } else if (name == "c") {
            Cell();
        }
    }

    void Cell();

    Sheet& sheet_;
    std::string file_;
    xmlParserCtxtPtr parser_ = nullptr;
    std::exception_ptr error_;
    std::size_t size_ = 0;
    ss::row_t row_ = -1;
    ss::col_t col_ = -1;
    std::string type_;
    bool has_xf_ = false;
    std::size_t xf_ = 0;
    bool has_formula_ = false;
    bool has_value_ = false;
    bool in_value_ = false;
    std::string value_;
};
