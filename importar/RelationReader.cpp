#include <libxml/xmlerror.h>
#include <libxml/xmlreader.h>

#include <memory>
#include <string>
#include <vector>

#include "common/UserError.h"
#include "importar/Readers.h"

namespace {

const char* Text(const xmlChar* text) { return text ? reinterpret_cast<const char*>(text) : ""; }

// libxml2's own messages are English: the usual faults get a Spanish one.
std::string SpanishReason(const xmlError& error) {
    switch (error.code) {
        case XML_ERR_DOCUMENT_EMPTY:
            return "el archivo está vacío";
        case XML_ERR_DOCUMENT_END:
            return "hay texto después del final del elemento raíz";
        case XML_ERR_TAG_NAME_MISMATCH:
            return "una etiqueta de cierre no corresponde a la etiqueta abierta";
        case XML_ERR_TAG_NOT_FINISHED:
        case XML_ERR_LTSLASH_REQUIRED:
            return "el archivo termina antes de cerrar sus elementos (¿está cortado?)";
        case XML_ERR_UNDECLARED_ENTITY:
        case XML_WAR_UNDECLARED_ENTITY:
        case XML_ERR_ENTITYREF_SEMICOL_MISSING:
        case XML_ERR_NAME_REQUIRED:
            return "hay un \"&\" que no forma una referencia válida (se escribe &amp;)";
        case XML_ERR_LT_IN_ATTRIBUTE:
        case XML_ERR_LT_REQUIRED:
            return "hay un \"<\" fuera de lugar (en un texto se escribe &lt;)";
        case XML_ERR_INVALID_CHAR:
        case XML_ERR_INVALID_CHARREF:
            return "hay un carácter que XML no admite";
        case XML_ERR_INVALID_ENCODING:
            return "hay bytes que no corresponden a la codificación declarada";
        case XML_ERR_ATTRIBUTE_WITHOUT_VALUE:
        case XML_ERR_ATTRIBUTE_NOT_STARTED:
        case XML_ERR_ATTRIBUTE_NOT_FINISHED:
        case XML_ERR_ATTRIBUTE_REDEFINED:
            return "un atributo está mal escrito";
        case XML_ERR_GT_REQUIRED:
            return "falta un \">\" al final de una etiqueta";
        default:
            return "no es XML bien formado (error " + std::to_string(error.code) + " de libxml2)";
    }
}

struct Reader {
    xmlTextReaderPtr reader = nullptr;
    bool failed = false;
    std::string reason;
    int line = 0;
    int column = 0;
    ~Reader() {
        if (reader) xmlFreeTextReader(reader);
    }
};

void OnError(void* data, xmlErrorPtr error) {
    auto* r = static_cast<Reader*>(data);
    if (r->failed || !error || error->level < XML_ERR_ERROR) return;
    r->failed = true;
    r->reason = SpanishReason(*error);
    r->line = error->line;
    r->column = error->int2;
}

}  // namespace

// A relation file: the root RelacionRetencionesISLR with its RifAgente and Periodo, and one
// DetalleRetencion per withholding whose child elements hold the cells. The first block's element
// names become the header row. Streamed, so a large file is never held as a tree.
OpenedFile ReadRelation(std::string_view bytes, std::string_view name, WithholdingsTable::Limits limits) {
    const std::string file(name);
    if (bytes.find_first_not_of(" \t\r\n") == std::string_view::npos)
        throw UserError("El archivo " + file + " está vacío: no es una relación de retenciones.");
    // A document type would bring entities, which libxml2 expands in attributes whatever the options:
    // a few hundred bytes that reference each other make minutes of work. SENIAT's relation files
    // never declare one.
    if (bytes.find("<!DOCTYPE") != std::string_view::npos) {
        throw UserError("El archivo " + file +
                        " no se abrió: declara un tipo de documento (<!DOCTYPE>), que ninguna relación de "
                        "retenciones lleva.");
    }
    Reader r;
    r.reader =
        xmlReaderForMemory(bytes.data(), static_cast<int>(std::min<std::size_t>(bytes.size(), INT32_MAX)),
                           nullptr, nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!r.reader) throw UserError("No hay memoria suficiente para leer " + file + ".");
    if (bytes.size() > INT32_MAX) throw UserError("El archivo " + file + " es demasiado grande para leerlo.");
    xmlTextReaderSetStructuredErrorHandler(r.reader, OnError, &r);

    auto here = [&] {
        // The node's own line: the parser's position is already further on.
        const xmlNodePtr node = xmlTextReaderCurrentNode(r.reader);
        const long line = node ? xmlGetLineNo(node) : xmlTextReaderGetParserLineNumber(r.reader);
        return " (línea " + std::to_string(line) + ")";
    };
    auto fail = [&](const std::string& what) -> void {
        throw UserError("El archivo " + file +
                        " no es una relación de retenciones que se pueda abrir: " + what + ".");
    };

    OpenedFile opened;
    opened.relation = true;
    WithholdingsTable::Builder builder(limits);
    std::vector<std::string> header;
    std::vector<std::string> first_cells;  // the first block's cells, kept until its names are known
    bool have_header = false;
    std::size_t blocks = 0;
    std::size_t position = 0;  // element index within the current block
    std::string cell;
    bool root_seen = false;

    auto element_name_error = [&](const std::string& got, const std::string& where) {
        fail("el bloque DetalleRetencion número " + std::to_string(blocks) + " tiene " + got + where +
             ", donde el primero tiene " +
             (position < header.size() ? "«" + header[position] + "»" : "menos elementos"));
    };

    int status;
    while ((status = xmlTextReaderRead(r.reader)) == 1) {
        const int type = xmlTextReaderNodeType(r.reader);
        const int depth = xmlTextReaderDepth(r.reader);
        const std::string local = Text(xmlTextReaderConstName(r.reader));
        if (type == XML_READER_TYPE_ENTITY_REFERENCE) fail("usa la entidad «" + local + "»" + here());
        const bool blank =
            type == XML_READER_TYPE_SIGNIFICANT_WHITESPACE || type == XML_READER_TYPE_WHITESPACE;
        // Blanks between elements are layout; inside an element they are its text.
        if (blank && depth == 3) {
            cell += Text(xmlTextReaderConstValue(r.reader));
            continue;
        }
        if (blank || type == XML_READER_TYPE_COMMENT || type == XML_READER_TYPE_PROCESSING_INSTRUCTION ||
            type == XML_READER_TYPE_DOCUMENT_TYPE)
            continue;
        if (depth == 0 && type == XML_READER_TYPE_ELEMENT) {
            if (local != "RelacionRetencionesISLR") {
                fail("su elemento raíz es «" + local + "» y debería ser «RelacionRetencionesISLR»" + here());
            }
            root_seen = true;
            if (xmlChar* v = xmlTextReaderGetAttribute(r.reader, BAD_CAST "RifAgente")) {
                opened.rif_agente = Text(v);
                xmlFree(v);
            }
            if (xmlChar* v = xmlTextReaderGetAttribute(r.reader, BAD_CAST "Periodo")) {
                opened.periodo = Text(v);
                xmlFree(v);
            }
        } else if (depth == 1) {
            if (type == XML_READER_TYPE_ELEMENT) {
                if (local != "DetalleRetencion") {
                    fail("dentro de RelacionRetencionesISLR hay un elemento «" + local +
                         "» donde se espera «DetalleRetencion»" + here());
                }
                ++blocks;
                position = 0;
                if (xmlTextReaderIsEmptyElement(r.reader))
                    fail("el bloque DetalleRetencion" + here() + " está vacío");
            } else if (type == XML_READER_TYPE_END_ELEMENT) {
                if (!have_header) {
                    if (header.empty()) fail("el primer bloque DetalleRetencion no tiene elementos");
                    for (const auto& h : header) builder.AppendCell(h);
                    builder.EndRow();
                    for (const auto& c : first_cells) builder.AppendCell(c);
                    first_cells.clear();
                    have_header = true;
                } else if (position < header.size()) {
                    element_name_error("menos elementos", here());
                }
                builder.EndRow();
            } else if (type == XML_READER_TYPE_TEXT || type == XML_READER_TYPE_CDATA) {
                fail("hay texto suelto dentro de RelacionRetencionesISLR" + here());
            }
        } else if (depth == 2) {
            if (type == XML_READER_TYPE_ELEMENT) {
                if (!have_header) {
                    header.push_back(local);
                } else if (position >= header.size() || header[position] != local) {
                    element_name_error("«" + local + "»", here());
                }
                cell.clear();
                if (xmlTextReaderIsEmptyElement(r.reader)) {
                    if (have_header)
                        builder.AppendCell(cell);
                    else
                        first_cells.push_back(cell);
                    ++position;
                }
            } else if (type == XML_READER_TYPE_END_ELEMENT) {
                if (have_header)
                    builder.AppendCell(cell);
                else
                    first_cells.push_back(cell);
                ++position;
            } else {
                fail("hay texto suelto dentro de un bloque DetalleRetencion" + here());
            }
        } else if (depth == 3) {
            if (type == XML_READER_TYPE_TEXT || type == XML_READER_TYPE_CDATA) {
                cell += Text(xmlTextReaderConstValue(r.reader));
            } else if (type == XML_READER_TYPE_ELEMENT) {
                fail("el elemento «" + (position < header.size() ? header[position] : std::string("?")) +
                     "» contiene otro elemento, «" + local + "», donde se espera solo texto" + here());
            }
        } else if (depth > 3 && type == XML_READER_TYPE_ELEMENT) {
            fail("hay elementos anidados donde se espera solo texto" + here());
        }
    }
    if (status < 0 || r.failed) {
        if (r.failed) {
            throw UserError("El archivo " + file + " no es XML válido: " + r.reason + " (línea " +
                            std::to_string(r.line) + ", columna " + std::to_string(r.column) + ").");
        }
        throw UserError("El archivo " + file + " no es XML válido.");
    }
    if (!root_seen) fail("no tiene elemento raíz");
    opened.table = builder.Finish();
    return opened;
}
