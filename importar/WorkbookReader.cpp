#include <algorithm>
#include <exception>
#include <new>
#include <orcus/orcus_ods.hpp>
#include <orcus/zip_archive.hpp>
#include <string>

#include "common/UserError.h"
#include "importar/ImportLimits.h"
#include "importar/OdsContentScan.h"
#include "importar/PackageScan.h"
#include "importar/Readers.h"
#include "importar/SharedStringsStream.h"
#include "importar/SheetStream.h"
#include "importar/WorkbookFactory.h"

// Reading a workbook. An .xlsx file is read here whole, each part as it is inflated: its package's
// relationships give the sheets and their parts, the shared texts and the number formats are read
// first, then the chosen sheet streams into the table. An .ods file is read by liborcus, after its
// content's size is checked.

namespace {

std::string NoSuchSheetMessage(const std::string& file, std::string_view sheet,
                               const std::vector<std::string>& names) {
    std::string list;
    for (const auto& n : names) list += (list.empty() ? "«" : ", «") + n + "»";
    return "El libro " + file + " no tiene ninguna hoja llamada «" + std::string(sheet) +
           "». Sus hojas son: " + (list.empty() ? "ninguna" : list) + ".";
}

std::string DamagedZipMessage(const std::string& file, const std::string& detail = {}) {
    return "El libro " + file + " está dañado: el archivo zip que lo contiene está incompleto o roto" +
           (detail.empty() ? std::string() : " (" + detail + ")") + ". Pida una copia nueva del archivo.";
}

OpenedFile ReadXlsx(std::string_view bytes, std::string_view wanted, const std::string& file,
                    WithholdingsTable::Limits limits) {
    const std::optional<std::vector<ZipPart>> parts = ReadZipDirectory(bytes);
    if (!parts) throw UserError(DamagedZipMessage(file));
    const PackageScan scan = ScanPackage(bytes, *parts, file);
    OpenedFile opened;
    const SheetPart* chosen = nullptr;
    for (const SheetPart& sheet : scan.sheets) {
        opened.sheets.push_back(sheet.sheet);
        if (!chosen && (wanted.empty() || sheet.sheet == wanted)) chosen = &sheet;
    }
    if (scan.sheets.empty())
        throw UserError("El archivo " + file + " no es un libro .xlsx válido: no tiene ninguna hoja.");
    if (!chosen) throw UserError(NoSuchSheetMessage(file, wanted, opened.sheets));
    if (!chosen->part)
        throw UserError("El libro " + file + " está dañado: no contiene su hoja «" + chosen->sheet + "».");

    StringPool strings;
    if (scan.shared_strings) SharedStringsStream(strings, file).Read(bytes, *scan.shared_strings);
    Styles styles;
    if (scan.styles && !styles.Preload(ReadSmallPart(bytes, *scan.styles, file, "la parte de sus estilos"))) {
        throw UserError("El libro " + file +
                        " está dañado: la parte de sus estilos no es XML válido, y sin ella no se sabe qué "
                        "números son fechas.");
    }
    WorkbookSettings settings;
    if (scan.date1904) settings.set_origin_date(1904, 1, 1);
    WithholdingsTable::Builder builder(limits);
    Sheet sheet(builder, strings, styles, settings, file);
    // No more XML than deflate can make of the compressed bytes (about 1,032 to 1): a size declared
    // beyond that is not believed, even as a hint.
    const std::size_t xml_bytes = std::min(chosen->part->size, chosen->part->compressed * 1032 + 1024);
    SheetStream(sheet, file, xml_bytes).Read(bytes, *chosen->part);
    sheet.Finish();
    opened.table = sheet.Take(limits);
    opened.sheet = chosen->sheet;
    return opened;
}

// liborcus holds an .ods file's parts whole, with structures of its own several times their size:
// parts that inflate past kMaxOdsContentBytes, or declare a document type (entities), are refused
// before liborcus sees them. The content itself is scanned for what liborcus leaves out.
std::vector<OdsTable> ScanOds(std::string_view bytes, const std::string& file) {
    // liborcus allocates what the zip directory declares: a directory this reader cannot follow, or
    // sizes the data does not have, never reach it.
    const std::optional<std::vector<ZipPart>> parts = ReadZipDirectory(bytes);
    if (!parts) throw UserError(DamagedZipMessage(file));
    if (std::none_of(parts->begin(), parts->end(), [](const ZipPart& p) { return p.name == "content.xml"; }))
        throw UserError(DamagedZipMessage(file));
    std::vector<OdsTable> tables;
    for (const ZipPart& part : *parts) {
        if (part.name == "content.xml") {
            OdsContentScan scan(file);
            scan.Read(bytes, part, kMaxOdsContentBytes);
            tables = std::move(scan.tables);
            continue;
        }
        std::size_t total = 0;
        bool doctype = false;
        std::string start;
        const ZipStreamResult result = StreamZipPart(bytes, part, [&](std::string_view chunk) {
            if (start.size() < 4096) {
                start.append(chunk.substr(0, 4096 - start.size()));
                doctype = start.find("<!DOCTYPE") != std::string::npos;
            }
            total += chunk.size();
            return total <= kMaxOdsContentBytes && !doctype;
        });
        if (doctype) {
            throw UserError("El libro " + file +
                            " no se abrió: una de sus partes declara un tipo de documento "
                            "(<!DOCTYPE>), que ningún libro lleva.");
        }
        if (total > kMaxOdsContentBytes || result == ZipStreamResult::kTooLarge) {
            throw UserError("El libro " + file +
                            " no se abrió: al descomprimir una de sus partes se pasó de " +
                            std::to_string(kMaxOdsContentBytes >> 20) +
                            " MB, mucho más que cualquier relación real; el archivo está dañado o fue hecho "
                            "para agotar la memoria.");
        }
        if (result == ZipStreamResult::kDamaged) throw UserError(DamagedZipMessage(file));
    }
    return tables;
}

OpenedFile ReadOds(std::string_view bytes, std::string_view wanted, const std::string& file,
                   WithholdingsTable::Limits limits) {
    if (IsEncryptedOds(bytes)) {
        throw UserError(
            "El libro " + file +
            " está protegido con una contraseña de apertura y no se puede leer. Ábralo en su hoja de "
            "cálculo, quítele la contraseña, guárdelo y vuelva a abrirlo aquí.");
    }
    const std::vector<OdsTable> tables = ScanOds(bytes, file);
    WithholdingsTable::Builder builder(limits);
    WorkbookFactory factory(builder, wanted, file);
    factory.UseOdsTables(&tables);
    try {
        orcus::orcus_ods filter(&factory);
        filter.read_stream(bytes);
    } catch (const UserError&) {
        throw;
    } catch (const orcus::zip_error& e) {
        throw UserError(DamagedZipMessage(file, e.what()));
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        throw UserError("El libro " + file + " está dañado o no es un .ods válido (" + e.what() + ").");
    }
    if (!wanted.empty() && !factory.picked) throw UserError(NoSuchSheetMessage(file, wanted, factory.names));
    if (factory.names.empty())
        throw UserError("El archivo " + file + " no es un libro .ods válido: no tiene ninguna hoja.");
    OpenedFile opened;
    opened.table = factory.Take(limits);
    opened.sheets = std::move(factory.names);
    opened.sheet = std::move(factory.chosen);
    return opened;
}

}  // namespace

OpenedFile ReadWorkbook(std::string bytes, FileFormat format, std::string_view sheet, std::string_view name,
                        WithholdingsTable::Limits limits) {
    const std::string file(name);
    if (!bytes.starts_with("PK\x03\x04")) {
        const char* kind = format == FileFormat::Ods ? ".ods" : ".xlsx";
        throw UserError(
            "El archivo " + file + " no es un libro " + kind +
            ": su contenido no es el de un libro (un archivo zip). ¿Tiene la extensión correcta?");
    }
    return format == FileFormat::Ods ? ReadOds(bytes, sheet, file, limits)
                                     : ReadXlsx(bytes, sheet, file, limits);
}
