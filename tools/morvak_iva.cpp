// morvak-iva: the fortnight's IVA withholdings file for SENIAT, for scripts.
#include <cerrno>
#include <string>
#include <vector>

#include "common/UserError.h"
#include "common/Version.h"
#include "configurar/Companies.h"
#include "files/AtomicFile.h"
#include "files/ErrorMessage.h"
#include "files/FileSystem.h"
#include "fiscal/Rif.h"
#include "importar/OpenFile.h"
#include "iva/CertificateNumbers.h"
#include "iva/IvaCertificateBatch.h"
#include "iva/IvaCommand.h"
#include "iva/IvaFile.h"
#include "iva/IvaReview.h"
#include "tabla/WithholdingsTable.h"
#include "tools/CommandSupport.h"

namespace {

constexpr const char* kProgram = "morvak-iva";

// The TXT, to -o's file or to standard output; numbers as WriteIvaFile takes them.
void WriteOutput(const RelationCommand& common, const WithholdingsTable& table, const IvaTexts& texts,
                 const std::vector<std::string>* numbers) {
    if (common.output.empty()) {
        StandardOutputSink sink;
        WriteIvaFile(table, texts, sink, numbers);
    } else {
        WriteFileAtomically(common.output,
                            [&](ByteSink& sink) { WriteIvaFile(table, texts, sink, numbers); });
    }
}

// --comprobantes: the review passed, the fortnight's certificates made into the folder and numbered
// through the log, which is written before the TXT that carries the numbers (-o), so that a number in
// a TXT is always one the log keeps. Nothing is made when a supplier has no name.
int RunCertificates(const IvaCommand& command, const WithholdingsTable& table, const IvaTexts& texts,
                    FindingsReport& report) {
    const RelationCommand& common = command.common;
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
    job.earlier = common.annul_earlier ? EarlierCertificates::kAnnul : EarlierCertificates::kKeep;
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
        WriteOutput(common, table, texts, &numbers);
    }
    report.Line(batch.Summary());
    report.Flush();
    return 0;
}

int Run(const std::vector<std::string>& args) {
    const IvaCommand command = ParseIvaCommand(args, LocalDate());
    const RelationCommand& common = command.common;
    if (common.help) {
        StandardOutputSink().Write(kIvaCommandHelp);
        return 0;
    }
    if (common.version) {
        StandardOutputSink().Write("morvak-iva (Morvak Anexo) " MORVAK_VERSION "\n");
        return 0;
    }
    if (!common.output.empty()) {
        const std::string settings = SettingsPath(common);
        RefuseProgramFile(common.output, FolderOf(settings), settings);
    }
    const std::optional<FileFormat> format =
        common.format.empty() ? (common.input == "-" ? std::nullopt : FormatOfPath(common.input))
                              : FormatOfName(common.format);
    if (format == FileFormat::Relation)
        throw UsageError(
            "Una relación XML de ISLR no sirve de entrada para las retenciones de IVA: use una hoja "
            "de cálculo, un CSV o texto tabulado.");
    const std::string name =
        common.input == "-" ? "la entrada estándar" : "\"" + FullPath(common.input) + "\"";
    WithholdingsTable table =
        ReadWithholdings(ReadInput(common.input), format.value_or(FileFormat::Text), common.sheet, name)
            .table;
    IvaTexts texts{common.company ? CompanyRif(common) : common.rif, common.period.year, common.period.month,
                   command.fortnight.half};

    FindingsReport report(kProgram);
    IvaReview review = ReviewIva(table, texts);
    if (common.correct) {
        // A correction can make another value readable (the base, then the IVA withheld on it):
        // rounds go on while they change something, a few at most.
        for (int round = 0; round < 4; ++round) {
            bool any = false;
            for (std::size_t i = 0; i < review.Count(); ++i) {
                const FindingText f = review.Describe(table, i);
                if (f.correction) report.Corrected(f);
                any = any || f.correction.has_value();
            }
            if (!any) break;
            ApplyIvaCorrections(review, table, texts);
            review = ReviewIva(table, texts);
        }
        report.EndCorrections();
    }
    report.Findings(review, table);
    if (review.Count() > 0 || common.review_only || common.correct) report.Line(review.StatusLine());
    if (common.review_only) {
        report.Flush();
        return review.Errors() > 0 ? 3 : 0;
    }
    if (!common.certificates.empty()) {
        if (review.Errors() > 0) {
            report.Line("no se hizo ningún comprobante: la revisión halló errores.");
            report.Flush();
            return 3;
        }
        return RunCertificates(command, table, texts, report);
    }
    if (common.strict && review.Errors() > 0) {
        report.Line("no se escribió ningún archivo: la revisión halló errores y se pidió --estricto.");
        report.Flush();
        return 3;
    }
    // Numbers are given only when the certificates are made, through the log that keeps the company's
    // sequence: a number invented here would match no certificate, or one already handed out.
    ValidateIvaTable(table);
    RequireCertificateNumbers(table, "con --comprobantes");
    WriteOutput(common, table, texts, nullptr);
    // Reported once the file is written, so that an error in writing stays the one line shown.
    report.Flush();
    return 0;
}

}  // namespace

int main(int argc, char** argv) { return RunProgram(kProgram, argc, argv, Run); }
