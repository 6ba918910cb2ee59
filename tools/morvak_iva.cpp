// morvak-iva: the fortnight's IVA withholdings file for SENIAT, for scripts.
#include <string>
#include <vector>

#include "common/UserError.h"
#include "common/Version.h"
#include "files/AtomicFile.h"
#include "files/ErrorMessage.h"
#include "files/FileSystem.h"
#include "importar/OpenFile.h"
#include "iva/CertificateNumbers.h"
#include "iva/IvaCommand.h"
#include "iva/IvaFile.h"
#include "iva/IvaReview.h"
#include "retenciones/WithholdingsTable.h"
#include "tools/CommandSupport.h"

namespace {

constexpr const char* kProgram = "morvak-iva";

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
    if (common.strict && review.Errors() > 0) {
        report.Line("no se escribió ningún archivo: la revisión halló errores y se pidió --estricto.");
        report.Flush();
        return 3;
    }
    ValidateIvaTable(table);
    RequireCertificateNumbers(table);
    if (common.output.empty()) {
        StandardOutputSink sink;
        WriteIvaFile(table, texts, sink);
    } else {
        WriteFileAtomically(common.output, [&](ByteSink& sink) { WriteIvaFile(table, texts, sink); });
    }
    // Reported once the file is written, so that an error in writing stays the one line shown.
    report.Flush();
    return 0;
}

}  // namespace

int main(int argc, char** argv) { return RunProgram(kProgram, argc, argv, Run); }
