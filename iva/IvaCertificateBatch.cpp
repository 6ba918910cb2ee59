/*
 * Turns a fortnight's withholding rows into numbered certificates and writes them as PDFs. The
 * constructor reads the lines and beneficiaries and notes which names are missing, Name supplies
 * them, and Plan goes on to Number only when none is left. Number loads the log, groups the lines,
 * numbers the groups and sets the paths. Write runs Number again, so the certificates, numbers and
 * paths can differ afterwards from those Plan gave.
 */
#include "iva/IvaCertificateBatch.h"

#include "common/UserError.h"
#include "files/AtomicFile.h"
#include "files/FileSystem.h"
#include "fiscal/Rif.h"

std::string IvaPrintingFileName(const Fortnight& fortnight, const std::string& agent_rif) {
    return "COMPROBANTES_IVA_" + IvaLogPeriod(fortnight) + "_" + PlainRif(agent_rif) + ".pdf";
}

IvaCertificateBatch::IvaCertificateBatch(const WithholdingsTable& table, IvaCertificateJob job)
    : job_(std::move(job)), row_count_(table.RowCount()) {
    lines_ = ReadIvaLines(table);
    if (lines_.empty()) throw UserError("La quincena no tiene retenciones: no hay comprobantes que hacer.");
    known_ = LoadBeneficiaries(InFolder(job_.lists_folder, kBeneficiariesFileName));
    const LearnedFromTable learned = LearnFromTable(known_, table, kSupplierColumns);
    // Learned a second time into a list holding only what this run brings, which Number passes to
    // ReloadBeneficiaries along with known_.
    LearnFromTable(taught_, table, kSupplierColumns);
    known_changed_ = learned.changed;
    conflicting_ = learned.conflicting;
    // Looked up after learning, so that a name the sheet itself brings counts as known.
    missing_ = MissingNames(known_, table, kSupplierColumns);
}

void IvaCertificateBatch::Name(const std::string& rif, const std::string& name, const std::string& address) {
    taught_.Learn(rif, name, address);
    if (known_.Learn(rif, name, address)) known_changed_ = true;
    // A RIF leaves the list only once known_ holds a name for it that is not empty; giving an
    // empty one does not get past Plan.
    std::erase_if(missing_, [&](const std::string& r) {
        const Beneficiary* b = known_.Find(r);
        return b && !b->name.empty();
    });
}

void IvaCertificateBatch::Plan() {
    // Stops before Number, so the log is not even loaded while a name is missing.
    if (!missing_.empty()) {
        std::string list;
        for (const std::string& rif : missing_) list += (list.empty() ? "" : ", ") + PrintedRif(rif);
        throw UserError("Faltan los nombres de estos proveedores: " + list +
                        ". Agregue la columna NombreProveedor o escríbalos en el archivo de beneficiarios.");
    }
    Number();
}

std::string_view GroupingWords(CertificateGrouping grouping) {
    return grouping == CertificateGrouping::kPerSupplier ? "uno por proveedor" : "uno por documento";
}

CertificateGrouping OtherGrouping(CertificateGrouping grouping) {
    // Applied twice it gives back the first grouping. Number relies on this after switching, to
    // name the grouping that was asked for.
    return grouping == CertificateGrouping::kPerSupplier ? CertificateGrouping::kPerDocument
                                                         : CertificateGrouping::kPerSupplier;
}

// Can run more than once, from Plan and again from Write: lists, groups, numbers and paths are all
// made anew, but job_.grouping keeps a switch made by an earlier run.
void IvaCertificateBatch::Number() {
    known_changed_ = ReloadBeneficiaries(known_, taught_, job_.lists_folder);
    log_ = LoadCertificateLog(InFolder(job_.lists_folder, kCertificateLogFileName));
    Group();
    const bool annul = job_.earlier == EarlierCertificates::kAnnul;
    numbering_ = NumberIvaCertificates(log_, certificates_, job_.grouping, annul, &earlier_);
    if (!earlier_.empty() && job_.earlier == EarlierCertificates::kKeep) {
        // Kept, as ISLR's batch keeps them: the fortnight made again the way they were made.
        kept_ = earlier_;
        // The switch is stored in job_, so GroupedAs reports it. If one per supplier was asked for
        // and the earlier certificates are one per document, the lines are grouped again per
        // document and numbered again, this time without annulling.
        job_.grouping = OtherGrouping(job_.grouping);
        Group();
        numbering_ = NumberIvaCertificates(log_, certificates_, job_.grouping, false, &earlier_);
        if (!earlier_.empty()) RefuseKeeping(earlier_, GroupingWords(OtherGrouping(job_.grouping)));
    }
    // One path per certificate in the order of certificates_, then the printing file last. Write
    // draws path i from certificates_[i], so the two orders must stay the same.
    paths_.clear();
    for (const IvaCertificate& c : certificates_) paths_.push_back(InFolder(job_.folder, c.FileName()));
    paths_.push_back(InFolder(job_.folder, IvaPrintingFileName(job_.fortnight, job_.agent.rif)));
}

void IvaCertificateBatch::Group() {
    // What the page cannot show is refused before any number is given, as ISLR's batch does.
    Party agent = job_.agent;
    MakePrintable(agent, "de la empresa");
    certificates_ = GroupIvaCertificates(lines_, agent, known_, job_.fortnight, job_.issued, job_.grouping);
    for (IvaCertificate& c : certificates_) {
        MakePrintable(c.supplier, "del proveedor");
        // Added to each label so that a message about a bad value also says whose document it is
        // in.
        const std::string of = " del proveedor " + PrintedRif(c.supplier.rif);
        for (IvaLine& l : c.lines) {
            MakePrintable(l.document, "El número de documento" + of);
            MakePrintable(l.control, "El número de control" + of);
            MakePrintable(l.affected, "El documento afectado" + of);
        }
    }
}

std::vector<std::string> IvaCertificateBatch::NumbersByRow() const {
    // The leading :: is needed: without it the name finds this member, which takes no arguments.
    // The row count is that of the table given to the constructor.
    return ::NumbersByRow(certificates_, row_count_);
}

std::vector<std::string> IvaCertificateBatch::Existing() const { return ExistingFiles(paths_); }

void IvaCertificateBatch::Write() {
    WriteBatchFiles(
        {.lists_folder = job_.lists_folder,
         .waiting = job_.waiting,
         .prepare =
             [this] {
                 // Numbers again here because the log may have changed since Plan, for instance
                 // through another run.
                 Number();
                 // Reached with the choice still at kAsk: earlier certificates in the other
                 // grouping stop the write until the user decides. Here the grouping was not
                 // switched, so OtherGrouping names the way they were made.
                 if (!earlier_.empty() && job_.earlier != EarlierCertificates::kAnnul)
                     throw UserError(
                         EarlierText(earlier_, GroupingWords(OtherGrouping(job_.grouping))) +
                         ": no se numeró nada. Diga antes si se conservan o se anulan y se sustituyen.");
             },
         .paths = paths_,
         .draw = [this](std::size_t i,
                        ByteSink& sink) { WriteIvaCertificatesPdf({&certificates_[i]}, job_.created, sink); },
         .printing_title = "Comprobantes de retención de IVA",
         .log = &log_,
         .known = known_,
         .known_changed = known_changed_});
}

// Adds up the certificates' totals and not the lines, so the sums agree with the totals printed at
// the foot of each PDF.
std::string IvaCertificateBatch::Summary() const {
    std::vector<std::pair<std::string, std::string>> numbers;
    Hundredths base = 0, withheld = 0;
    for (const IvaCertificate& c : certificates_) {
        numbers.emplace_back(c.number, c.supplier.rif);
        base += c.base;
        withheld += c.withheld;
    }
    return NumberingSummary("comprobante de IVA", "comprobantes de IVA", numbering_, numbers) + " en " +
           FullPath(job_.folder) + " · Base imponible: " + FormatVenezuelan(base) +
           " · IVA retenido: " + FormatVenezuelan(withheld) + AnnulledSummary(job_.earlier, earlier_);
}
