#include "importar/OpenFile.h"

#include <algorithm>
#include <cctype>

#include "common/UserError.h"
#include "importar/Readers.h"
#include "retenciones/InputText.h"

namespace {

std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

}  // namespace

std::optional<FileFormat> FormatOfPath(std::string_view path) {
    const std::size_t slash = path.find_last_of('/');
    const std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = file.find_last_of('.');
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    return FormatOfName(file.substr(dot + 1));
}

std::optional<FileFormat> FormatOfName(std::string_view name) {
    const std::string lower = Lower(name);
    if (lower == "xlsx" || lower == "xlsm") return FileFormat::Xlsx;
    if (lower == "ods") return FileFormat::Ods;
    if (lower == "csv") return FileFormat::Csv;
    if (lower == "tsv" || lower == "txt") return FileFormat::Text;
    if (lower == "xml") return FileFormat::Relation;
    return std::nullopt;
}

OpenedFile ReadWithholdings(std::string bytes, FileFormat format, std::string_view sheet,
                            std::string_view name, WithholdingsTable::Limits limits) {
    if (!sheet.empty() && format != FileFormat::Xlsx && format != FileFormat::Ods) {
        throw UserError("Solo los libros (.xlsx, .xlsm, .ods) tienen hojas; " + std::string(name) +
                        " no es un libro.");
    }
    switch (format) {
        case FileFormat::Xlsx:
        case FileFormat::Ods:
            return ReadWorkbook(std::move(bytes), format, sheet, name, limits);
        case FileFormat::Csv:
            return ReadCsv(std::move(bytes), name, limits);
        case FileFormat::Relation:
            return ReadRelation(bytes, name, limits);
        case FileFormat::Text:
            break;
    }
    OpenedFile opened;
    opened.table = WithholdingsTable(limits);
    opened.table.PasteText(DecodeInputText(std::move(bytes)));
    return opened;
}

std::optional<YearMonth> SplitPeriodo(std::string_view periodo) {
    if (periodo.size() < 5 || periodo.size() > 6) return std::nullopt;
    if (!std::all_of(periodo.begin(), periodo.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return YearMonth{std::string(periodo.substr(0, 4)), std::string(periodo.substr(4))};
}
