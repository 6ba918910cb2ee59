#include <exception>
#include <new>
#include <orcus/orcus_ods.hpp>
#include <orcus/orcus_xlsx.hpp>
#include <orcus/zip_archive.hpp>
#include <string>

#include "common/UserError.h"
#include "importar/PackageScan.h"
#include "importar/Readers.h"
#include "importar/SheetStream.h"
#include "importar/WorkbookFactory.h"

// Reading a workbook: its signature checked, its package looked through, liborcus over the rest, and
// an .xlsx file's chosen sheet streamed by SheetStream.

namespace {

bool StartsWith(std::string_view bytes, std::string_view prefix) {
    return bytes.substr(0, prefix.size()) == prefix;
}

}  // namespace

OpenedFile ReadWorkbook(std::string bytes, FileFormat format, std::string_view sheet, std::string_view name,
                        WithholdingsTable::Limits limits) {
    const std::string file(name);
    const char* kind = format == FileFormat::Ods ? ".ods" : ".xlsx";
    if (StartsWith(bytes, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) {
        throw UserError(
            "El libro " + file +
            " está protegido con una contraseña de apertura (o es un libro .xls antiguo), y no se "
            "puede leer. Ábralo en su hoja de cálculo, quítele la contraseña, guárdelo como " +
            kind + " y vuelva a abrirlo aquí.");
    }
    if (!StartsWith(bytes, "PK\x03\x04")) {
        throw UserError(
            "El archivo " + file + " no es un libro " + kind +
            ": su contenido no es el de un libro (un archivo zip). ¿Tiene la extensión correcta?");
    }
    PackageScan scan = ScanPackage(bytes, format);
    if (scan.encrypted) {
        throw UserError(
            "El libro " + file +
            " está protegido con una contraseña de apertura y no se puede leer. Ábralo en su hoja de "
            "cálculo, quítele la contraseña, guárdelo y vuelva a abrirlo aquí.");
    }
    if (scan.unreadable) throw UserError(CannotReadMessage(file));
    // liborcus holds a sheet's whole XML while it reads it, five and more times the file. So an .xlsx
    // file's sheet is read here instead, as it is inflated, and liborcus reads the rest (the sheets'
    // names, the shared texts, the settings) with the sheets' parts hidden from it: renamed in this
    // copy of the file, so that it finds none and skips them. A workbook laid out otherwise than
    // this reader expects is left to liborcus whole.
    if (scan.sheets) {
        for (const SheetPart& sheet_part : *scan.sheets)
            bytes[sheet_part.part.name_at] = bytes[sheet_part.part.local_name_at] = '?';
    }

    WithholdingsTable::Builder builder(limits);
    WorkbookFactory factory(builder, sheet, file);
    if (format == FileFormat::Xlsx) factory.styles().Preload(scan.styles);
    factory.sheet().Expect(scan.largest.rows, scan.largest.cols, scan.largest.xml_bytes);
    std::string().swap(scan.styles);
    try {
        if (format == FileFormat::Ods) {
            orcus::orcus_ods filter(&factory);
            filter.read_stream(bytes);
        } else {
            orcus::orcus_xlsx filter(&factory);
            filter.read_stream(bytes);
        }
        if (scan.sheets && factory.picked) {
            const ZipPart* part = nullptr;
            for (const SheetPart& sheet_part : *scan.sheets)
                if (sheet_part.sheet == factory.chosen && !part) part = &sheet_part.part;
            if (!part)
                throw UserError("El libro " + file + " está dañado: no contiene su hoja «" + factory.chosen +
                                "».");
            SheetStream(factory.sheet(), file).Read(bytes, *part);
            factory.sheet().Finish();
        }
    } catch (const UserError&) {
        throw;
    } catch (const orcus::zip_error& e) {
        const std::string detail = e.what();
        throw UserError(
            "El libro " + file + " está dañado: el archivo zip que lo contiene está incompleto o roto" +
            (detail.empty() ? std::string() : " (" + detail + ")") + ". Pida una copia nueva del archivo.");
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        throw UserError("El libro " + file + " está dañado o no es un " + kind + " válido (" + e.what() +
                        ").");
    }
    if (!sheet.empty() && !factory.picked) {
        std::string list;
        for (const auto& n : factory.names) list += (list.empty() ? "«" : ", «") + n + "»";
        throw UserError("El libro " + file + " no tiene ninguna hoja llamada «" + std::string(sheet) +
                        "». Sus hojas son: " + (list.empty() ? "ninguna" : list) + ".");
    }
    if (factory.names.empty())
        throw UserError("El archivo " + file + " no es un libro " + kind + " válido: no tiene ninguna hoja.");
    OpenedFile opened;
    opened.table = factory.Take(limits);
    opened.sheets = std::move(factory.names);
    opened.sheet = std::move(factory.chosen);
    return opened;
}
