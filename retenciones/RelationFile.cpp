#include "retenciones/RelationFile.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "common/TextEncoding.h"
#include "common/UserError.h"

namespace {

constexpr std::string_view kDeclaration = R"(<?xml version="1.0" encoding="utf-8" ?>)";
constexpr std::string_view kRootEnd = "</RelacionRetencionesISLR>";
constexpr std::string_view kBlockStart = "\t<DetalleRetencion>";
constexpr std::string_view kBlockEnd = "\t</DetalleRetencion>";
constexpr std::size_t kChunkBytes = 1 << 16;

// ---- Escaping -------------------------------------------------------------------------------------

// Bytes that need an entity: 1 in element content and attributes, 2 in attributes only. A parser
// turns a literal TAB, LF or CR in an attribute value into a space, so those go as character
// references there, or the RIF or the period would read back changed.
constexpr std::array<std::uint8_t, 256> kSpecial = [] {
    std::array<std::uint8_t, 256> table{};
    table['&'] = table['<'] = table['>'] = 1;
    table['"'] = table['\t'] = table['\n'] = table['\r'] = 2;
    return table;
}();

// For element content that has not been validated: 1 needs an entity, 3 needs a closer look (a
// control character, or a byte of a multi-byte UTF-8 sequence that may be invalid).
constexpr std::array<std::uint8_t, 256> kContentCheck = [] {
    std::array<std::uint8_t, 256> table{};
    for (int b = 0; b < 0x20; ++b) table[static_cast<std::size_t>(b)] = 3;
    table['\t'] = table['\n'] = table['\r'] = 0;
    for (int b = 0x80; b < 0x100; ++b) table[static_cast<std::size_t>(b)] = 3;
    table['&'] = table['<'] = table['>'] = 1;
    return table;
}();

void AppendEscaped(std::string& out, std::string_view text, bool attribute) {
    const std::uint8_t needs = attribute ? 2 : 1;
    std::size_t plain = 0;  // start of the run not yet copied
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::uint8_t kind = kSpecial[static_cast<unsigned char>(text[i])];
        if (kind == 0 || kind > needs) continue;
        out.append(text.data() + plain, i - plain);
        switch (text[i]) {
            case '&':
                out.append("&amp;");
                break;
            case '<':
                out.append("&lt;");
                break;
            case '>':
                out.append("&gt;");
                break;
            case '\t':
                out.append("&#9;");
                break;
            case '\n':
                out.append("&#10;");
                break;
            case '\r':
                out.append("&#13;");
                break;
            default:
                out.append("&quot;");
                break;
        }
        plain = i + 1;
    }
    out.append(text.data() + plain, text.size() - plain);
}

// ---- Validation -----------------------------------------------------------------------------------

enum class TextFault { kNone, kForbiddenChar, kNotUtf8 };

struct TextCheck {
    TextFault fault = TextFault::kNone;
    char32_t code_point = 0;  // the forbidden character, for kForbiddenChar
};

bool IsForbiddenInXml(char32_t cp) {
    return (cp < 0x20 && cp != 0x09 && cp != 0x0A && cp != 0x0D) || cp == 0xFFFE || cp == 0xFFFF;
}

TextCheck CheckText(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const auto b = static_cast<unsigned char>(text[at]);
        if (b >= 0x20 && b < 0x80) {
            ++at;
            continue;
        }
        char32_t cp;
        const std::size_t len = DecodeUtf8(text, at, cp);
        if (len == 0) return {TextFault::kNotUtf8, 0};
        if (IsForbiddenInXml(cp)) return {TextFault::kForbiddenChar, cp};
        at += len;
    }
    return {};
}

// Element names without a colon (a colon would need a namespace declaration the file does not have).
bool IsNameStart(char32_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || (c >= 0xC0 && c <= 0xD6) ||
           (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) ||
           (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
           (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
           (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool IsNameChar(char32_t c) {
    return IsNameStart(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

bool IsElementName(std::string_view text) {
    if (text.empty()) return false;
    bool first = true;
    for (std::size_t at = 0; at < text.size();) {
        char32_t cp;
        const std::size_t len = DecodeUtf8(text, at, cp);
        if (len == 0) return false;
        if (first ? !IsNameStart(cp) : !IsNameChar(cp)) return false;
        first = false;
        at += len;
    }
    return true;
}

// The text as a message can show it on one line: controls and invalid bytes spelled out, long texts
// cut after 60 characters.
std::string Shown(std::string_view text) {
    std::string out = "\"";
    int shown = 0;
    for (std::size_t at = 0; at < text.size();) {
        if (shown == 60) {
            out += "…";
            break;
        }
        char32_t cp;
        std::size_t len = DecodeUtf8(text, at, cp);
        if (len == 0) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "[0x%02X]",
                          static_cast<unsigned>(static_cast<unsigned char>(text[at])));
            out += buffer;
            len = 1;
        } else if (cp < 0x20 || IsForbiddenInXml(cp)) {
            out += "[" + CodePointName(cp) + "]";
        } else {
            out.append(text.substr(at, len));
        }
        at += len;
        ++shown;
    }
    return out + "\"";
}

// `what` names the text, e.g. "La celda de la fila 3, columna 2".
void ThrowIfBad(std::string_view text, const std::string& what) {
    const TextCheck check = CheckText(text);
    switch (check.fault) {
        case TextFault::kNone:
            return;
        case TextFault::kNotUtf8:
            throw UserError(what + " no es texto UTF-8 válido: " + Shown(text) + ".");
        case TextFault::kForbiddenChar:
            throw UserError(what + " contiene un carácter que XML no admite (" +
                            CodePointName(check.code_point) + "): " + Shown(text) + ".");
    }
}

// ---- Line generation ------------------------------------------------------------------------------
// One generator feeds both the list of lines and the byte stream: it appends a line's text to `out`
// and then calls end_line(), which either moves the line into the list or adds CR LF and flushes.

// Escapes a cell as AppendEscaped does, checking it on the way as ValidateRelation would: a cell
// that is not UTF-8 or holds a character XML forbids throws the same UserError. Only cells with a
// control character or a byte above 0x7F are decoded; the rest costs no pass of its own.
void AppendCheckedCell(std::string& out, std::string_view text, int col, int row) {
    std::size_t plain = 0;
    bool checked = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::uint8_t kind = kContentCheck[static_cast<unsigned char>(text[i])];
        if (kind == 0) continue;
        if (kind == 3) {
            // Everything before i is ASCII, so a character starts at i.
            if (!checked && CheckText(text.substr(i)).fault != TextFault::kNone) {
                ThrowIfBad(text, "La celda de la fila " + std::to_string(row + 1) + ", columna " +
                                     std::to_string(col + 1));
            }
            checked = true;
            continue;
        }
        out.append(text.data() + plain, i - plain);
        out.append(text[i] == '&' ? "&amp;" : text[i] == '<' ? "&lt;" : "&gt;");
        plain = i + 1;
    }
    out.append(text.data() + plain, text.size() - plain);
}

// kChecked: the cells were not validated first; each is checked as it is written (AppendCheckedCell).
template <bool kChecked = false, typename EndLine>
void GenerateDetail(const WithholdingsTable& table, std::string& out, EndLine end_line) {
    // The columns written, with their element names.
    std::vector<std::pair<int, std::string_view>> columns;
    for (int c = 0; c < table.ColCount(); ++c)
        if (!IsCertificateOnlyColumn(table.Cell(c, 0))) columns.emplace_back(c, table.Cell(c, 0));
    for (int r = 1; r < table.RowCount(); ++r) {
        out.append(kBlockStart);
        end_line();
        for (const auto& [c, name] : columns) {
            out.append("\t\t<").append(name).push_back('>');
            if constexpr (kChecked) {
                AppendCheckedCell(out, table.Cell(c, r), c, r);
            } else {
                AppendEscaped(out, table.Cell(c, r), false);
            }
            out.append("</").append(name).push_back('>');
            end_line();
        }
        out.append(kBlockEnd);
        end_line();
    }
}

template <bool kChecked = false, typename EndLine>
void GenerateRelation(const WithholdingsTable& table, std::string_view rif, std::string_view year,
                      std::string_view month, std::string& out, EndLine end_line) {
    out.append(kDeclaration);
    end_line();
    out.append("<RelacionRetencionesISLR RifAgente=\"");
    AppendEscaped(out, rif, true);
    out.append("\" Periodo=\"");
    AppendEscaped(out, year, true);
    AppendEscaped(out, month, true);
    out.append("\">");
    end_line();
    GenerateDetail<kChecked>(table, out, end_line);
    out.append(kRootEnd);
    end_line();
}

}  // namespace

namespace {

// Everything ValidateRelation checks but the data cells.
void ValidateAllButCells(const WithholdingsTable& table, std::string_view rif, std::string_view year,
                         std::string_view month) {
    ThrowIfBad(rif, "El RIF del agente");
    ThrowIfBad(year, "El año");
    ThrowIfBad(month, "El mes");
    if (table.RowCount() < 2) return;  // no data row: no element is written
    for (int c = 0; c < table.ColCount(); ++c) {
        const std::string_view name = table.Cell(c, 0);
        if (name.empty()) {
            throw UserError("El encabezado de la columna " + std::to_string(c + 1) +
                            " (fila 1) está vacío; debe tener el nombre del elemento XML de esa columna.");
        }
        if (!IsElementName(name)) {
            throw UserError("El encabezado de la columna " + std::to_string(c + 1) + " (fila 1), " +
                            Shown(name) +
                            ", no es un nombre de elemento XML válido: debe empezar con una letra o "
                            "\"_\" y no llevar espacios ni signos como < > & : \" /.");
        }
    }
}

}  // namespace

void ValidateRelation(const WithholdingsTable& table, std::string_view rif, std::string_view year,
                      std::string_view month) {
    ValidateAllButCells(table, rif, year, month);
    for (int r = 1; r < table.RowCount(); ++r) {
        for (int c = 0; c < table.ColCount(); ++c) {
            const std::string_view cell = table.Cell(c, r);
            if (CheckText(cell).fault == TextFault::kNone || IsCertificateOnlyColumn(table.Cell(c, 0)))
                continue;
            ThrowIfBad(cell,
                       "La celda de la fila " + std::to_string(r + 1) + ", columna " + std::to_string(c + 1));
        }
    }
}

std::vector<std::string> BuildRelationLines(const WithholdingsTable& table, std::string_view rif,
                                            std::string_view year, std::string_view month) {
    ValidateRelation(table, rif, year, month);
    std::vector<std::string> lines;
    lines.reserve(3 + static_cast<std::size_t>(table.RowCount() - 1) *
                          (static_cast<std::size_t>(table.ColCount()) + 2));
    std::string line;
    GenerateRelation(table, rif, year, month, line, [&] {
        lines.push_back(std::move(line));
        line.clear();
    });
    return lines;
}

void WriteDetailElements(const WithholdingsTable& table, std::vector<std::string>& lines) {
    std::string line;
    GenerateDetail(table, line, [&] {
        lines.push_back(std::move(line));
        line.clear();
    });
}

void WriteRelation(const WithholdingsTable& table, std::string_view rif, std::string_view year,
                   std::string_view month, ByteSink& sink) {
    std::string chunk;
    chunk.reserve(kChunkBytes * 2);
    auto end_line = [&] {
        chunk.append("\r\n");
        if (chunk.size() >= kChunkBytes) {
            sink.Write(chunk);
            chunk.clear();
        }
    };
    if (sink.DiscardsOnFailure()) {
        ValidateAllButCells(table, rif, year, month);
        GenerateRelation<true>(table, rif, year, month, chunk, end_line);
    } else {
        ValidateRelation(table, rif, year, month);
        GenerateRelation(table, rif, year, month, chunk, end_line);
    }
    if (!chunk.empty()) sink.Write(chunk);
}
