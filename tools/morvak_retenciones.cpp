// morvak-retenciones: the withholdings window's paste and export, for scripts.
#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/UserError.h"
#include "common/Version.h"
#include "comprobantes/CertificateBatch.h"
#include "comprobantes/CertificateSettings.h"
#include "configurar/Companies.h"
#include "files/ErrorMessage.h"
#include "files/FileSystem.h"
#include "fiscal/Rif.h"
#include "importar/OpenFile.h"
#include "retenciones/IslrDeclaration.h"
#include "retenciones/RelationCommand.h"
#include "tabla/WithholdingsTable.h"
#include "tools/CommandSupport.h"
#include "tools/DeclarationProgram.h"

namespace {

constexpr const char* kProgram = "morvak-retenciones";

LoadedInput LoadInput(const RelationCommand& command, const std::string& input,
                      const std::string& given_rif) {
    // By --formato, else by the file's extension; standard input and files of any other extension
    // are rows of text, read as the paste reads them.
    const std::optional<FileFormat> format = command.format.empty()
                                                 ? (input == "-" ? std::nullopt : FormatOfPath(input))
                                                 : FormatOfName(command.format);
    LoadedInput loaded;
    loaded.name = input == "-" ? "la entrada estándar" : "\"" + FullPath(input) + "\"";
    OpenedFile opened =
        ReadWithholdings(ReadInput(input), format.value_or(FileFormat::Text), command.sheet, loaded.name);
    loaded.table = std::move(opened.table);
    loaded.texts = DeclarationTexts{given_rif, command.period.year, command.period.month};
    // A relation file brings its RIF, used unless one was given, and its period, each part unless given.
    const bool relation = IsRelationInput(input, command.format);
    if (relation && !command.company && command.rif.empty()) loaded.texts.rif = opened.rif_agente;
    // The file's period as it stands, split after the year, so that the review judges it unchanged.
    const std::string_view periodo = opened.periodo;
    if (relation && command.period_from_input.year)
        loaded.texts.year = periodo.substr(0, std::min<std::size_t>(4, periodo.size()));
    if (relation && command.period_from_input.month)
        loaded.texts.month = periodo.size() > 4 ? periodo.substr(4) : "";
    return loaded;
}

std::string RifList(const std::vector<std::string>& rifs) {
    std::string out;
    for (const std::string& rif : rifs) out += (out.empty() ? "" : ", ") + PrintedRif(rif);
    return out;
}

// The settings of the month's totals as the window and the certificates take them: the sustraendo taken
// with the UT table and the mode of the settings file, when there is one.
DeclarationSettings MonthSettings(const RelationCommand& command) {
    CertificateSettings settings;
    if (const auto bytes = ReadPlainFile(SettingsPath(command))) {
        try {
            settings = ReadCertificateSettings(SettingsList::FromFileBytes(*bytes));
        } catch (const UserError&) {  // a UT row that cannot be read: the certificates report it
        }
    }
    return {settings.ut, settings.mode};
}

// --comprobantes and --arcv: every input reviewed first; nothing is made when the review finds an error
// or a beneficiary has no name.
int RunCertificates(const RelationCommand& command, const CalendarDate& today, LoadedInput& first) {
    const std::string settings_path = SettingsPath(command);
    int error = 0;
    auto settings_bytes = ReadPlainFile(settings_path, &error);
    if (!settings_bytes && error != ENOENT)
        throw UserError("No se pudo leer el archivo de configuración \"" + FullPath(settings_path) +
                        "\": " + SystemErrorText(error) + ".");
    const std::string settings = settings_bytes.value_or("");
    const std::string given_rif = first.texts.rif;
    std::vector<LoadedInput> inputs;
    inputs.push_back(std::move(first));
    for (std::size_t i = 1; i < command.inputs.size(); ++i)
        inputs.push_back(LoadInput(command, command.inputs[i], given_rif));

    const CertificateSettings from_settings = ReadCertificateSettings(SettingsList::FromFileBytes(settings));
    FindingsReport report(kProgram);
    bool errors = false;
    const Declaration& islr = IslrDeclaration();
    for (LoadedInput& in : inputs) {
        std::unique_ptr<Findings> review = islr.Review(in.table, in.texts);
        if (command.correct && review->Count() > 0) {
            for (std::size_t i = 0; i < review->Count(); ++i) {
                const FindingText f = review->Describe(in.table, i);
                if (f.correction) report.Corrected(f);
            }
            report.EndCorrections();
            if (islr.Correct(*review, in.table, in.texts) > 0) review = islr.Review(in.table, in.texts);
        }
        islr.UseTotals(*review, in.table, {from_settings.ut, from_settings.mode});
        if (review->Count() > 0) {
            if (inputs.size() > 1) report.Line(in.name + ":");
            report.Findings(*review, in.table);
            report.Line(review->StatusLine());
        }
        errors = errors || review->Errors() > 0;
    }
    if (errors) {
        report.Line("no se hizo ningún comprobante: la revisión halló errores.");
        report.Flush();
        return 3;
    }

    CertificateJob job;
    job.lists_folder = FolderOf(settings_path);
    job.folder = command.certificates.empty() ? command.annual : command.certificates;
    job.issued = DayMonthYear(today);
    job.ut = from_settings.ut;
    job.mode = from_settings.mode;
    job.grouping = command.per_withholding ? Grouping::kPerWithholding : Grouping::kPerBeneficiary;
    // No question is possible here: certificates already made the other way are kept unless asked.
    job.earlier = command.annul_earlier ? EarlierCertificates::kAnnul : EarlierCertificates::kKeep;
    job.created = PdfCreatedNow();
    std::set<std::string> warned;  // the agents whose missing data was said, once each
    job.waiting = [&] { SayWaitingForNumbering(kProgram, job.lists_folder); };
    auto agent_of = [&](const std::string& rif) {
        Party agent = AgentFromSettings(settings, rif);
        if (agent.name.empty())
            throw UserError("No hay ninguna empresa con el RIF " + PrintedRif(rif) +
                            " en el archivo de configuración \"" + FullPath(settings_path) +
                            "\": los comprobantes llevan su nombre, dirección y teléfono.");
        if (const std::string missing = MissingAgentDataText(agent, "La empresa con RIF " + PrintedRif(rif));
            !missing.empty() && warned.insert(agent.rif).second)
            report.Line("aviso: " + missing);
        return agent;
    };
    const FileFacts folder = FileFactsOf(job.folder);
    if (!folder.folder)
        throw UserError("La carpeta \"" + FullPath(job.folder) + "\" " +
                        (folder.exists ? "no es una carpeta." : "no existe."));

    std::vector<std::string> missing;
    auto collect = [&](const auto& batch) {
        for (const std::string& rif : batch.Missing())
            if (std::find(missing.begin(), missing.end(), rif) == missing.end()) missing.push_back(rif);
    };
    auto missing_names = [&] {
        report.Line("faltan los nombres de estos beneficiarios: " + RifList(missing) +
                    ". Agregue la columna NombreRetenido o escríbalos en \"" +
                    FullPath(job.lists_folder + std::string(kBeneficiariesFileName)) + "\".");
        report.Flush();
        return 1;
    };
    if (!command.annual.empty()) {
        std::vector<RelationMonth> months;
        for (const LoadedInput& in : inputs)
            months.push_back({&in.table, in.texts.rif, in.texts.year, in.texts.month, in.name});
        job.agent = agent_of(inputs.front().texts.rif);
        AnnualBatch batch(months, job);
        if (!batch.MissingMonths().empty()) report.Line("aviso: " + MissingMonthsText(batch.MissingMonths()));
        collect(batch);
        if (!missing.empty()) return missing_names();
        batch.Plan();
        batch.Write();
        report.Line(batch.Summary());
        report.Flush();
        return 0;
    }
    std::vector<CertificateBatch> batches;
    for (const LoadedInput& in : inputs) {
        CertificateJob month = job;
        month.agent = agent_of(in.texts.rif);
        month.year = in.texts.year;
        month.month = in.texts.month;
        batches.emplace_back(in.table, month);
        for (const std::string& rif : batches.back().Conflicting())
            report.Line("aviso: la tabla da dos nombres al RIF " + PrintedRif(rif) +
                        "; se usa el de la última fila.");
        collect(batches.back());
    }
    if (!missing.empty()) return missing_names();
    for (CertificateBatch& batch : batches) {
        batch.Plan();
        if (!batch.Kept().empty())
            report.Line(
                "aviso: " + EarlierText(batch.Kept(), GroupingWords(batch.GroupedAs())) +
                ": se conservan y el mes se hace otra vez " + std::string(GroupingWords(batch.GroupedAs())) +
                ", con sus mismos números. Para anularlos y hacerlos " +
                std::string(GroupingWords(OtherGrouping(batch.GroupedAs()))) + ", use --anular-anteriores.");
    }
    if (!command.output.empty()) {
        const LoadedInput& first_input = inputs.front();
        WriteDeclaration(command,
                         [&](ByteSink& sink) { islr.Write(first_input.table, first_input.texts, sink); });
    }
    for (CertificateBatch& batch : batches) {
        batch.Write();
        report.Line(batch.Summary());
    }
    report.Flush();
    return 0;
}

int Run(const std::vector<std::string>& args) {
    const CalendarDate today = LocalDate();
    const RelationCommand command = ParseRelationCommand(args, today.year, today.month, today.day);
    DeclarationProgram program{.name = kProgram,
                               .declaration = IslrDeclaration(),
                               .help = kRelationCommandHelp,
                               .version = "morvak-retenciones (Morvak Anexo) " MORVAK_VERSION "\n"};
    program.load = [&](const std::string& input) {
        return LoadInput(command, input, command.company ? CompanyRif(command) : command.rif);
    };
    program.settings = [&] { return MonthSettings(command); };
    // --comprobantes and --arcv review every input themselves.
    program.papers_instead = [&](LoadedInput& loaded) -> std::optional<int> {
        if (command.certificates.empty() && command.annual.empty()) return std::nullopt;
        return RunCertificates(command, today, loaded);
    };
    // A relation that cannot be well-formed is refused before anything is reported of its content;
    // unless an option lets the review decide what is written, it runs beside the write, which checks
    // the cells itself as it goes (WriteRelation), so no pass of its own comes before.
    program.review_beside_write = true;
    return RunDeclaration(program, command);
}

}  // namespace

int main(int argc, char** argv) { return RunProgram(kProgram, argc, argv, Run); }
