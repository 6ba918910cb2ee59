#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/ByteSink.h"
#include "tabla/WithholdingsTable.h"

// The withholding relation file: an XML declaration, the root element carrying the agent's RIF and
// the period (year text then month text), one DetalleRetencion block per data row whose elements are
// named by the header row (the certificate-only columns left out), and the closing tag. Texts are UTF-8; on
// disk every line ends in CR LF.

// Two columns a table may carry for the withholding certificates only, left out of the file: the
// portal's schema has no such elements. The review knows them too.
inline constexpr std::string_view kNombreRetenido = "NombreRetenido";
inline constexpr std::string_view kDireccionRetenido = "DireccionRetenido";
inline bool IsCertificateOnlyColumn(std::string_view header) {
    return header == kNombreRetenido || header == kDireccionRetenido;
}

// Throws UserError, in Spanish and naming what is wrong, when the file would not be well-formed XML:
// a header cell that is not an element name (checked only when there are data rows, since without
// them no element is written), or a cell or attribute text that is not UTF-8 or holds a character
// XML 1.0 forbids (controls other than TAB, LF, CR; U+FFFE, U+FFFF).
void ValidateRelation(const WithholdingsTable& table, std::string_view rif, std::string_view year,
                      std::string_view month);

// The file's lines in order, without line ends, texts escaped (& < > everywhere; " and, as character
// references, TAB LF CR in attributes).
// Validates first, so it throws UserError as ValidateRelation does.
std::vector<std::string> BuildRelationLines(const WithholdingsTable& table, std::string_view rif,
                                            std::string_view year, std::string_view month);

// Appends one block per data row to lines. It trusts the table: callers validate first.
void WriteDetailElements(const WithholdingsTable& table, std::vector<std::string>& lines);

// Validates, then streams the file's exact bytes (each line plus CR LF, no byte-order mark) into sink
// in large chunks, without holding the lines. Nothing reaches the sink when validation fails. A sink
// that discards everything on failure (the atomic writer's) gets the cells checked as they are
// written instead of in a pass of their own: the same UserError, for the same first bad cell.
void WriteRelation(const WithholdingsTable& table, std::string_view rif, std::string_view year,
                   std::string_view month, ByteSink& sink);
