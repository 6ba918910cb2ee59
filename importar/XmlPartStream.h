#pragma once

#include <libxml/parser.h>

#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "importar/ImportLimits.h"
#include "importar/ZipParts.h"

// A part of a workbook read as it is inflated, 64 KB at a time, by libxml2's push parser: the part is
// never held whole. A subclass sees its elements and texts. A document type declaration is refused
// (a workbook's parts never have one, and its entities are how a small part grows to minutes of
// work), and elements nested deeper than any workbook needs stop the read.
class XmlPartStream {
  public:
    // file: how messages name the workbook; what: the part, as a message calls it, a singular noun phrase
    // ("una de sus hojas").
    XmlPartStream(std::string_view file, std::string_view what) : file_(file), what_(what) {}
    virtual ~XmlPartStream() = default;
    XmlPartStream(const XmlPartStream&) = delete;
    XmlPartStream& operator=(const XmlPartStream&) = delete;

    // Reads the whole part (or until Stop); throws UserError when it is damaged or refused, or
    // inflates past `most` bytes.
    void Read(std::string_view archive, const ZipPart& part, std::size_t most = kMaxPartBytes);

  protected:
    // An element's attributes, as libxml2 hands them: five pointers each (local name, prefix,
    // namespace, value, value's end).
    struct Attributes {
        int count = 0;
        const xmlChar** values = nullptr;
        std::optional<std::string_view> Get(std::string_view local_name) const;
    };
    virtual void OnStart(std::string_view name, const Attributes& attributes) = 0;
    virtual void OnEnd(std::string_view name) = 0;
    virtual void OnText(std::string_view text) = 0;
    // Ends the read early, as a success.
    void Stop();
    const std::string& file() const { return file_; }

  private:
    template <typename Step>
    void Guarded(Step step);
    static void Start(void* self, const xmlChar* name, const xmlChar*, const xmlChar*, int, const xmlChar**,
                      int count, int, const xmlChar** attributes);
    static void End(void* self, const xmlChar* name, const xmlChar*, const xmlChar*);
    static void Text(void* self, const xmlChar* text, int size);
    static void Doctype(void* self, const xmlChar*, const xmlChar*, const xmlChar*);

    std::string file_;
    std::string what_;
    xmlParserCtxtPtr parser_ = nullptr;
    std::exception_ptr error_;
    bool stopped_ = false;
    int depth_ = 0;
};
