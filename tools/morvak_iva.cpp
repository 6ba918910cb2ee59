// morvak-iva: the fortnight's IVA withholdings file for SENIAT, for scripts.
#include <cerrno>
#include <string>
#include <vector>

#include "common/UserError.h"
#include "common/Version.h"
#include "configurar/Companies.h"
#include "files/ErrorMessage.h"
#include "files/FileSystem.h"
#include "fiscal/Rif.h"
#include "importar/OpenFile.h"
#include "iva/CertificateNumbers.h"
#include "iva/IvaCertificateBatch.h"
#include "iva/IvaCommand.h"
#include "iva/IvaDeclaration.h"
#include "iva/IvaFile.h"
#include "tools/CommandSupport.h"
#include "tools/DeclarationProgram.h"

namespace {

constexpr const char* kProgram = "morvak-iva";

// --comprobantes: the review passed, the fortnight's certificates made into the folder and numbered
// through the log, which is written before the TXT that carries the numbers (-o), so that a number in
// a TXT is always one the log keeps. Nothing is made when a supplier has no name.
int RunCertificates(const IvaCommand& command, const WithholdingsTable& table, const IvaTexts& texts,
                    FindingsReport& report) {
    const DeclarationCommand& common = command.common;
    const std::string settings_path = SettingsPath(common);
    int error = 0;
    auto settings_bytes = ReadPlainFile(settings_path, &error);
    if (!settings_bytes && error != ENOENT)
        throw UserError("No se pudo leer el archivo de configuración \"" + FullPath(settings_path) +
                        "\": " + SystemErrorText(error) + ".");
    IvaCertificateJob job;
    job.lists_folder = FolderOf(settings_path);
    job.folder = common.certificates;
    job.agent = AgentFromSettings(settings_bytes.value_or(""), texts.rif);
    if (job.agent.name.empty())
        throw UserError("No hay ninguna empresa con el RIF " + PrintedRif(texts.rif) +
                        " en el archivo de configuración \"" + FullPath(settings_path) +
                        "\": los comprobantes llevan su nombre, dirección y teléfono.");
    if (const std::string missing =
            MissingAgentDataText(job.agent, "La empresa con RIF " + PrintedRif(texts.rif));
        !missing.empty())
        report.Line("aviso: " + missing);
    job.fortnight = command.fortnight;
    job.issued = DayMonthYear(LocalDate());
    job.grouping =
        command.per_document ? CertificateGrouping::kPerDocument : CertificateGrouping::kPerSupplier;
    // No question is possible here: certificates already made the other way are kept unless asked.
    job.earlier = command.annul_earlier ? EarlierCertificates::kAnnul : EarlierCertificates::kKeep;
    job.created = PdfCreatedNow();
    job.waiting = [&] { SayWaitingForNumbering(kProgram, job.lists_folder); };
    const FileFacts folder = FileFactsOf(job.folder);
    if (!folder.folder)
        throw UserError("La carpeta \"" + FullPath(job.folder) + "\" " +
                        (folder.exists ? "no es una carpeta." : "no existe."));
    IvaCertificateBatch batch(table, job);
    for (const std::string& rif : batch.Conflicting())
        report.Line("aviso: la tabla da dos nombres al RIF " + PrintedRif(rif) +
                    "; se usa el de la última fila.");
    if (!batch.Missing().empty()) {
        std::string list;
        for (const std::string& rif : batch.Missing()) list += (list.empty() ? "" : ", ") + PrintedRif(rif);
        report.Line("faltan los nombres de estos proveedores: " + list +
                    ". Agregue la columna NombreProveedor o escríbalos en \"" +
                    FullPath(job.lists_folder + std::string(kBeneficiariesFileName)) + "\".");
        report.Flush();
        return 1;
    }
    batch.Plan();
    if (!batch.Kept().empty())
        report.Line(
            "aviso: " + EarlierText(batch.Kept(), GroupingWords(batch.GroupedAs())) +
            ": se conservan y la quincena se hace otra vez " + std::string(GroupingWords(batch.GroupedAs())) +
            ", con sus mismos números. Para anularlos y "
            "hacerlos " +
            std::string(GroupingWords(OtherGrouping(batch.GroupedAs()))) + ", use --anular-anteriores.");
    batch.Write();
    if (!common.output.empty()) {
        const std::vector<std::string> numbers = batch.NumbersByRow();
        WriteDeclaration(common, [&](ByteSink& sink) { WriteIvaFile(table, texts, sink, &numbers); });
    }
    report.Line(batch.Summary());
    report.Flush();
    return 0;
}

int Run(const std::vector<std::string>& args) {
    const IvaCommand command = ParseIvaCommand(args, LocalDate());
    const DeclarationCommand& common = command.common;
    DeclarationProgram program{.name = kProgram,
                               .declaration = IvaDeclaration(),
                               .help = kIvaCommandHelp,
                               .version = "morvak-iva (Morvak Anexo) " MORVAK_VERSION "\n"};
    program.load = [&](const std::string& input) {
        // By --formato, else by the file's extension; standard input and any other file are rows of text.
        const std::optional<FileFormat> named = common.format.empty()
                                                    ? (input == "-" ? std::nullopt : FormatOfPath(input))
                                                    : FormatOfName(common.format);
        const FileFormat format = named ? *named : FileFormat::Text;
        if (format == FileFormat::Relation)
            throw UsageError(
                "Una relación XML de ISLR no sirve de entrada para las retenciones de IVA: use una hoja "
                "de cálculo, un CSV o texto tabulado.");
        LoadedInput loaded;
        loaded.name = input == "-" ? "la entrada estándar" : "\"" + FullPath(input) + "\"";
        loaded.table = ReadWithholdings(ReadInput(input), format, common.sheet, loaded.name).table;
        loaded.texts = {common.company ? CompanyRif(common) : common.rif, common.period.year,
                        common.period.month, command.fortnight.half};
        return loaded;
    };
    program.papers_after_review = [&](LoadedInput& loaded, FindingsReport& report) {
        return RunCertificates(command, loaded.table, IvaTextsOf(loaded.texts), report);
    };
    // Numbers are given only when the certificates are made, through the log that keeps the company's
    // sequence: a number invented here would match no certificate, or one already handed out.
    program.before_write = [](const WithholdingsTable& table) {
        RequireCertificateNumbers(table, "con --comprobantes");
    };
    return RunDeclaration(program, common);
}

}  // namespace

int main(int argc, char** argv) { return RunProgram(kProgram, argc, argv, Run); }
