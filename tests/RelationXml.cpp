/*
 * Reads a relation file with libxml2 and copies it into plain strings, rejecting what departs from
 * the expected shape. The bytes go through the parser first, whose messages are gathered for the
 * error text; then the tree is walked from the declared encoding to the root's attributes, its
 * blocks and their elements. The first departure ends the walk with false, and the result may by
 * then hold part of the file.
 */
#include "tests/RelationXml.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>

namespace {

// libxml2 gives null for a text that is absent, such as an undeclared encoding; a std::string
// cannot be built from null.
std::string Text(const xmlChar* text) { return text ? reinterpret_cast<const char*>(text) : ""; }

bool Named(const xmlNode* node, const char* name) {
    return xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

// Whitespace between elements is layout (the writer's TABs and line ends); anything else is content
// where none belongs.
bool IsLayout(const xmlNode* node) {
    if (node->type != XML_TEXT_NODE) return false;
    for (const xmlChar* c = node->content; c && *c; ++c) {
        if (*c != ' ' && *c != '\t' && *c != '\n' && *c != '\r') return false;
    }
    return true;
}

bool Fail(std::string* error, std::string what) {
    if (error) *error = std::move(what);
    return false;
}

// libxml2 reports through a callback; collect the messages instead of printing them.
void Collect(void* context, xmlErrorPtr e) {
    auto* messages = static_cast<std::string*>(context);
    if (e && e->message) *messages += e->message;
}

}  // namespace

bool ParseRelationXml(std::string_view bytes, ParsedRelation& parsed, std::string* error) {
    // Starts from empty, so a result used before does not keep its earlier blocks.
    parsed = ParsedRelation();
    // xmlCtxtReadMemory takes the size as an int, so a larger count would not survive the cast
    // below.
    if (bytes.size() > 0x7FFFFFFF) return Fail(error, "too large for libxml2");
    std::string messages;
    xmlParserCtxtPtr context = xmlNewParserCtxt();
    if (!context) return Fail(error, "libxml2 could not create a parser");
    // The handler outlives this call and points at a local string, so it is reset below before the
    // first return that follows.
    xmlSetStructuredErrorFunc(&messages, Collect);
    // HUGE lifts libxml2's own size caps (names over 50,000 bytes, texts over 10 MB), which are limits
    // of this library rather than rules of XML. No network, no entity expansion.
    const int options = XML_PARSE_NONET | XML_PARSE_HUGE | XML_PARSE_NOWARNING;
    std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> doc(
        xmlCtxtReadMemory(context, bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr, options),
        xmlFreeDoc);
    // Read before the context is freed; the document has an owner of its own and stays valid.
    const bool well_formed = doc && context->wellFormed;
    xmlFreeParserCtxt(context);
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    if (!well_formed) return Fail(error, "not well-formed: " + messages);

    if (Text(doc->encoding) != "utf-8") return Fail(error, "declared encoding is not utf-8");
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    if (!root || !Named(root, "RelacionRetencionesISLR")) return Fail(error, "wrong root element");
    // Counting is enough: XML forbids a repeated attribute and another name returns below, so two
    // means one of each.
    int attributes = 0;
    for (const xmlAttr* a = root->properties; a; a = a->next) {
        ++attributes;
        // libxml2 allocates this text, so it is copied and then released with xmlFree.
        xmlChar* value = xmlNodeListGetString(doc.get(), a->children, 1);
        const std::string text = Text(value);
        xmlFree(value);
        if (Named(reinterpret_cast<const xmlNode*>(a), "RifAgente")) {
            parsed.rif_agente = text;
        } else if (Named(reinterpret_cast<const xmlNode*>(a), "Periodo")) {
            parsed.periodo = text;
        } else {
            return Fail(error, "unexpected attribute " + Text(a->name));
        }
    }
    if (attributes != 2) return Fail(error, "the root needs RifAgente and Periodo");

    for (const xmlNode* block = root->children; block; block = block->next) {
        if (IsLayout(block)) continue;
        if (block->type != XML_ELEMENT_NODE || !Named(block, "DetalleRetencion")) {
            return Fail(error, "unexpected node in the root: " + Text(block->name));
        }
        auto& detail = parsed.details.emplace_back();
        for (const xmlNode* element = block->children; element; element = element->next) {
            if (IsLayout(element)) continue;
            if (element->type != XML_ELEMENT_NODE || element->properties) {
                return Fail(error, "unexpected node in a DetalleRetencion block");
            }
            // Checked before the content is taken, because xmlNodeGetContent would merge the text
            // of nested elements into one string.
            for (const xmlNode* inner = element->children; inner; inner = inner->next) {
                if (inner->type != XML_TEXT_NODE) return Fail(error, "an element holds more than text");
            }
            xmlChar* content = xmlNodeGetContent(element);
            detail.emplace_back(Text(element->name), Text(content));
            xmlFree(content);
        }
    }
    return true;
}
