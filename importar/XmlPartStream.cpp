/*
 * Pushes a zip part's inflated chunks through libxml2 and turns its C callbacks into the virtual
 * OnStart, OnEnd and OnText. Read owns the parser for one call; the callbacks get the object back
 * from the user-data pointer and do their work inside Guarded. Read frees the parser before it
 * reports any outcome. error_ and stopped_ are not reset, so after an exception or a Stop the same
 * object delivers nothing more.
 */
#include "importar/XmlPartStream.h"

#include <algorithm>
#include <new>

#include "common/UserError.h"
#include "importar/ImportLimits.h"

namespace {

std::string_view Name(const xmlChar* name) { return reinterpret_cast<const char*>(name); }

}  // namespace

// Attribute i starts at values + 5 * i, so the third one's local name is values[10]. Prefixes are
// not compared: of two attributes with the same local name the first wins. The view has no
// terminating zero and points into the parser's memory, so copy it to keep it after OnStart.
std::optional<std::string_view> XmlPartStream::Attributes::Get(std::string_view local_name) const {
    for (int i = 0; i < count; ++i) {
        const xmlChar** a = values + 5 * i;
        if (Name(a[0]) == local_name)
            return std::string_view(reinterpret_cast<const char*>(a[3]),
                                    static_cast<std::size_t>(a[4] - a[3]));
    }
    return std::nullopt;
}

void XmlPartStream::Stop() {
    // xmlParseChunk returns an error code after xmlStopParser too; this flag is how Read tells a
    // wanted stop from broken XML.
    stopped_ = true;
    xmlStopParser(parser_);
}

// Runs a step of the parse; an exception stops the parser and is thrown again once it has returned,
// never through libxml2's own frames.
template <typename Step>
void XmlPartStream::Guarded(Step step) {
    // Keeps the first exception: a callback that still arrives after it, or after a Stop, does
    // nothing.
    if (error_ || stopped_) return;
    try {
        step();
    } catch (...) {
        error_ = std::current_exception();
        xmlStopParser(parser_);
    }
}

void XmlPartStream::Start(void* self, const xmlChar* name, const xmlChar*, const xmlChar*, int,
                          const xmlChar**, int count, int, const xmlChar** attributes) {
    auto& s = *static_cast<XmlPartStream*>(self);
    s.Guarded([&] {
        // Counted before the check: an element at depth kMaxXmlDepth passes, the next one throws
        // without reaching OnStart.
        if (++s.depth_ > kMaxXmlDepth) {
            throw UserError("El libro " + s.file_ + " está dañado: " + s.what_ + " anida más de " +
                            std::to_string(kMaxXmlDepth) + " elementos uno dentro de otro.");
        }
        s.OnStart(Name(name), Attributes{count, attributes});
    });
}

void XmlPartStream::End(void* self, const xmlChar* name, const xmlChar*, const xmlChar*) {
    auto& s = *static_cast<XmlPartStream*>(self);
    s.Guarded([&] {
        --s.depth_;
        s.OnEnd(Name(name));
    });
}

// Serves plain text and CDATA alike. libxml2 may split one run of text over several calls, so a
// subclass has to append.
void XmlPartStream::Text(void* self, const xmlChar* text, int size) {
    auto& s = *static_cast<XmlPartStream*>(self);
    s.Guarded([&] {
        s.OnText(std::string_view(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size)));
    });
}

void XmlPartStream::Doctype(void* self, const xmlChar*, const xmlChar*, const xmlChar*) {
    auto& s = *static_cast<XmlPartStream*>(self);
    s.Guarded([&] {
        throw UserError("El libro " + s.file_ + " no se abrió: " + s.what_ +
                        " declara un tipo de documento (<!DOCTYPE>), que ningún libro lleva.");
    });
}

void XmlPartStream::Read(std::string_view archive, const ZipPart& part, std::size_t most) {
    xmlSAXHandler sax{};
    sax.initialized = XML_SAX2_MAGIC;
    sax.startElementNs = &XmlPartStream::Start;
    sax.endElementNs = &XmlPartStream::End;
    sax.characters = &XmlPartStream::Text;
    sax.cdataBlock = &XmlPartStream::Text;
    sax.internalSubset = &XmlPartStream::Doctype;
    sax.serror = [](void*, xmlErrorPtr) {};  // reported below, once
    parser_ = xmlCreatePushParserCtxt(&sax, this, nullptr, 0, nullptr);
    if (!parser_) throw std::bad_alloc();
    xmlCtxtUseOptions(parser_, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    bool failed = false;
    std::size_t total = 0;
    ZipStreamResult result = StreamZipPart(archive, part, [&](std::string_view chunk) {
        // Counted before parsing, so the chunk that crosses the limit is never parsed.
        // StreamZipPart answers kWhole when its sink stops, which is why the result is set to
        // kTooLarge further down.
        total += chunk.size();
        if (total > most) return false;
        failed = xmlParseChunk(parser_, chunk.data(), static_cast<int>(chunk.size()), 0) != 0;
        return !failed && !error_ && !stopped_;
    });
    // The closing call makes libxml2 report a document that ends with elements still open.
    if (result == ZipStreamResult::kWhole && !failed && !error_ && !stopped_)
        failed = xmlParseChunk(parser_, nullptr, 0, 1) != 0;
    // Copied now because the error's message belongs to the parser, which is freed next.
    std::string problem;
    if (failed && !error_ && !stopped_) {
        const xmlError* e = xmlCtxtGetLastError(parser_);
        problem = e && e->message ? e->message : "";
        while (!problem.empty() && (problem.back() == '\n' || problem.back() == ' ')) problem.pop_back();
        problem = " (línea " + std::to_string(e ? e->line : 0) + ": " + problem + ")";
    }
    xmlFreeParserCtxt(parser_);
    parser_ = nullptr;
    // The order matters: a callback's own exception explains the failure best, and a part cut off
    // at the limit would otherwise be reported as bad XML.
    if (error_) std::rethrow_exception(error_);
    if (total > most) result = ZipStreamResult::kTooLarge;
    if (stopped_) return;
    if (result == ZipStreamResult::kTooLarge) {
        // The smaller limit is named, since StreamZipPart applies kMaxPartBytes whatever `most`
        // is; >> 20 turns bytes into MB, 67108864 into 64.
        throw UserError("El libro " + file_ + " no se abrió: al descomprimir " + what_ + " se pasó de " +
                        std::to_string(std::min(most, kMaxPartBytes) >> 20) +
                        " MB, mucho más que cualquier relación real; el archivo está dañado o fue hecho "
                        "para agotar la memoria.");
    }
    if (result == ZipStreamResult::kDamaged) {
        throw UserError("El libro " + file_ +
                        " está dañado: el archivo zip que lo contiene está incompleto o roto. Pida una "
                        "copia nueva del archivo.");
    }
    if (failed)
        throw UserError("El libro " + file_ + " está dañado: " + what_ + " no es XML válido" + problem + ".");
}
