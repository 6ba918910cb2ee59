#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A relation file as libxml2 reads it: an independent parser judges what our writer produced, so
// a file that only our own code would accept cannot pass. Used by the tests and the fuzz targets.
struct ParsedRelation {
    std::string rif_agente;  // attribute values after the parser's normalisation
    std::string periodo;
    // One entry per DetalleRetencion, in order: each child element's name and text.
    std::vector<std::vector<std::pair<std::string, std::string>>> details;
};

// Parses bytes with libxml2 and checks the shape of a relation file: the declaration with utf-8, the
// root RelacionRetencionesISLR with exactly RifAgente and Periodo, only DetalleRetencion blocks in it
// and only text-holding elements in those. Returns false with a description in *error otherwise.
bool ParseRelationXml(std::string_view bytes, ParsedRelation& parsed, std::string* error);
