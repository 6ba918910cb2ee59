#include "importar/OpenFile.h"

#include <libxml/xmlerror.h>

#include <algorithm>
#include <cctype>

#include "common/UserError.h"
#include "importar/Readers.h"
#include "tabla/InputText.h"

namespace {

std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

void IgnoreXmlMessage(void*, const char*, ...) {}

// libxml2 writes some of its faults to standard error itself ("internal buffer error"), whatever
// the parse options; the readers report every fault in their own words, so for the time of a read
// on this thread its messages go nowhere.
class QuietXml {
  public:
    QuietXml() {
        xmlSetGenericErrorFunc(nullptr, &IgnoreXmlMessage);
        xmlSetStructuredErrorFunc(nullptr, [](void*, xmlErrorPtr) {});
    }
    ~QuietXml() {
        xmlSetGenericErrorFunc(nullptr, nullptr);
        xmlSetStructuredErrorFunc(nullptr, nullptr);
    }
    QuietXml(const QuietXml&) = delete;
    QuietXml& operator=(const QuietXml&) = delete;
};

// A compound document (the container of old binary files) is either an .xls workbook or a newer
// workbook saved with a password, whose package it keeps encrypted in a stream of this name.
bool IsEncryptedPackage(std::string_view bytes) {
    static const std::string kName = [] {
        std::string name;
        for (const char c : std::string_view("EncryptedPackage")) name += {c, '\0'};
        return name;
    }();
    return bytes.find(kName) != std::string_view::npos;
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
    // Recognised by its signature whatever its name says: an .xls file named .csv would otherwise be
    // read as text, and one named .xlsx be called damaged.
    if (bytes.starts_with("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) {
        if (IsEncryptedPackage(bytes)) {
            throw UserError(
                "El libro " + std::string(name) +
                " está protegido con una contraseña de apertura y no se puede leer. Ábralo en su "
                "hoja de cálculo, quítele la contraseña, guárdelo como .xlsx y vuelva a abrirlo aquí.");
        }
        throw UserError("El archivo " + std::string(name) +
                        " es un libro .xls, el formato antiguo de las hojas de cálculo, que este programa no "
                        "lee. Ábralo en su hoja de cálculo, guárdelo como libro .xlsx y abra ese aquí.");
    }
    const QuietXml quiet;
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
