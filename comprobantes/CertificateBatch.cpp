/*
 * Plans and writes a month's withholding certificates or a year's statements, one PDF per document
 * plus one that joins them. The constructors read the tables and learn names, Name supplies
 * missing ones, Plan refuses while any is missing and works out documents and paths, and Write
 * hands these to WriteBatchFiles. Because another run may change the shared lists between Plan and
 * Write, Write takes the numbering lock and works everything out again from the files on disk. To
 * allow that, taught_ keeps what this run was told apart from known_, the full list.
 */
#include "comprobantes/CertificateBatch.h"

#include <cerrno>
#include <filesystem>
#include <unordered_set>

#include "common/UserError.h"
#include "comprobantes/PrintableText.h"
#include "files/AtomicFile.h"
#include "files/FileSystem.h"
#include "fiscal/Rif.h"

namespace {

std::optional<std::string> ReadIfThere(const std::string& path, std::string_view what) {
    // A FIFO or a device in the list's place is refused at once rather than waited on or read for ever.
    int error = 0;
    auto bytes = ReadPlainFile(path, &error);
    // Only an absent file counts as an empty list. Other failures throw, since an unreadable list
    // taken for empty would later be written over with the loss of its contents.
    if (!bytes && error == ENOENT) return std::nullopt;
    if (!bytes)
        throw UserError("No se pudo leer el archivo " + std::string(what) + " \"" + FullPath(path) +
                        "\": " + SystemErrorText(error) + ".");
    return bytes;
}

}  // namespace

std::string InFolder(const std::string& folder, std::string_view name) {
    // With no folder the bare name is returned; adding the slash would point at the root.
    if (folder.empty()) return std::string(name);
    const char last = folder.back();
    return folder + (last == '/' || last == '\\' ? "" : "/") + std::string(name);
}

Beneficiaries LoadBeneficiaries(const std::string& path) {
    const auto bytes = ReadIfThere(path, "de beneficiarios");
    return bytes ? Beneficiaries::Parse(*bytes) : Beneficiaries();
}

CertificateLog LoadCertificateLog(const std::string& path) {
    const auto bytes = ReadIfThere(path, "de comprobantes");
    return bytes ? CertificateLog::Parse(*bytes, FullPath(path)) : CertificateLog();
}

// Keeps output away from the settings, the two lists and the lock file. Called for every path
// before anything is written.
void RefuseProgramFile(const std::string& target, const std::string& lists_folder,
                       const std::string& settings_path) {
    const std::pair<std::string, std::string_view> own[] = {
        {settings_path, "el archivo de configuración"},
        {InFolder(lists_folder, kCertificateLogFileName), "el registro de comprobantes"},
        {InFolder(lists_folder, kBeneficiariesFileName), "el archivo de beneficiarios"},
        {InFolder(lists_folder, kNumberingLockFileName), "el bloqueo de la numeración"},
    };
    auto normal = [](const std::string& path) {
        // Through char8_t: a narrow path is read in the ANSI code page on Windows.
        const std::string full = FullPath(path);
        return std::filesystem::path(std::u8string(full.begin(), full.end())).lexically_normal();
    };
    // The comparison of normalized paths also catches a program file that does not exist yet,
    // which a check between existing files cannot. A link is followed first, so what counts is the
    // place it leads to.
    const auto followed = normal(FollowLink(target));
    for (const auto& [path, what] : own) {
        // An empty path names no file, so there is nothing to compare.
        if (path.empty()) continue;
        if (SameExistingFile(target, path) || followed == normal(path))
            throw UserError("\"" + FullPath(target) + "\" es " + std::string(what) +
                            " del programa: no se escribe encima. Elija otro nombre u otra carpeta.");
    }
}

FileLock LockNumbering(const std::string& lists_folder, const std::function<void()>& waiting) {
    const std::string path = InFolder(lists_folder, kNumberingLockFileName);
    FileLock::Wait wait;
    wait.waiting = waiting;
    std::optional<FileLock> lock = FileLock::Acquire(path, wait);
    // An empty result means the wait ran out. The caller must hold the returned lock while it
    // reads and rewrites the lists, as WriteBatchFiles does.
    if (!lock)
        throw UserError("Otro programa lleva más de dos minutos numerando comprobantes en \"" +
                        FullPath(lists_folder) + "\" (tiene tomado \"" + FullPath(path) +
                        "\"): no se numeró nada. Inténtelo otra vez cuando termine.");
    return std::move(*lock);
}

bool ReloadBeneficiaries(Beneficiaries& known, const Beneficiaries& taught, const std::string& lists_folder) {
    // Starts from the file as it is now and lays this run's names over it, so names saved by
    // another run in the meantime are kept. The result says whether the list differs from the one
    // on disk, which decides if it needs writing.
    known = LoadBeneficiaries(InFolder(lists_folder, kBeneficiariesFileName));
    bool changed = false;
    for (const Beneficiary& b : taught.All())
        if (known.Learn(b.rif, b.name, b.address)) changed = true;
    return changed;
}

std::string MissingAgentDataText(const Party& agent, const std::string& who) {
    const bool address = agent.address.empty(), phone = agent.phone.empty();
    if (!address && !phone) return {};
    const std::string what = address && phone ? "dirección fiscal ni teléfono"
                             : address        ? "dirección fiscal"
                                              : "teléfono";
    // The pronoun agrees with what is missing and is also glued to the verb: "Escríba" becomes
    // "Escríbalos" for both, "Escríbala" for the address and "Escríbalo" for the phone.
    const std::string it = address && phone ? "los" : address ? "la" : "lo";
    return who + " no tiene " + what + " en la configuración; los comprobantes " + it +
           " llevan y saldrán con «—» en su lugar. Escríba" + it +
           " en «Configurar» para que los comprobantes estén completos.";
}

std::string PrintingFileName(const std::string& period, const std::string& agent_rif) {
    // The period is year and month together: 2024 and 01 give COMPROBANTES_202401_ followed by the
    // RIF.
    return "COMPROBANTES_" + period + "_" + PlainRif(agent_rif) + ".pdf";
}

std::string AnnualPrintingFileName(const std::string& year, const std::string& agent_rif) {
    return "ARCV_TODOS_" + year + "_" + PlainRif(agent_rif) + ".pdf";
}

CertificateBatch::CertificateBatch(const WithholdingsTable& table, CertificateJob job)
    : job_(std::move(job)) {
    withholdings_ = ReadWithholdings(table);
    if (withholdings_.empty())
        throw UserError("La tabla no tiene retenciones: no hay comprobantes que hacer.");
    // Applied once, here; Group can run several times over the same withholdings_ and must not
    // deduct again.
    ApplySustraendo(withholdings_, job_.ut, job_.mode);
    known_ = LoadBeneficiaries(InFolder(job_.lists_folder, kBeneficiariesFileName));
    const LearnedFromTable learned = LearnFromTable(known_, table);
    // Holds only what this run says, so ReloadBeneficiaries can repeat it over a fresh read of the
    // file.
    LearnFromTable(taught_, table);
    known_changed_ = learned.changed;
    conflicting_ = learned.conflicting;
    // Asked after learning, so names the table itself brings are not reported as missing.
    missing_ = MissingNames(known_, table);
}

void CertificateBatch::Name(const std::string& rif, const std::string& name, const std::string& address) {
    taught_.Learn(rif, name, address);
    if (known_.Learn(rif, name, address)) known_changed_ = true;
    // Tests whether a name is now known instead of removing rif outright: Learn ignores an empty
    // name, and that RIF must stay on the list.
    std::erase_if(missing_, [&](const std::string& r) {
        const Beneficiary* b = known_.Find(r);
        return b && !b->name.empty();
    });
}

void CertificateBatch::Plan() {
    if (!missing_.empty()) {
        std::string list;
        for (const std::string& rif : missing_) list += (list.empty() ? "" : ", ") + PrintedRif(rif);
        throw UserError("Faltan los nombres de estos beneficiarios: " + list +
                        ". Agregue la columna NombreRetenido o escríbalos en el archivo de beneficiarios.");
    }
    // These numbers are provisional, for showing the plan; Write numbers again under the lock, and
    // nothing is saved here.
    Number();
}

std::string_view GroupingWords(Grouping grouping) {
    return grouping == Grouping::kPerBeneficiary ? "uno por beneficiario" : "uno por retención";
}

Grouping OtherGrouping(Grouping grouping) {
    return grouping == Grouping::kPerBeneficiary ? Grouping::kPerWithholding : Grouping::kPerBeneficiary;
}

// Reached when the log holds certificates of both groupings for these withholdings, so keeping the
// earlier ones cannot cover the month with one certificate per withholding. It always throws.
void RefuseKeeping(const std::vector<EarlierCertificate>& earlier, std::string_view made_as) {
    throw UserError(EarlierText(earlier, made_as) +
                    ", además de los hechos de la otra manera: conservar los anteriores dejaría retenciones "
                    "en dos comprobantes. Anúlelos y sustitúyalos («Anular y sustituir»; en la línea de "
                    "órdenes, --anular-anteriores): no se numeró nada.");
}

// Rebuilds names, log, certificates, numbers and paths from the files on disk, so it can run in
// Plan and again in Write. The list must be reloaded before Group, which takes names from it, and
// Group must run before the log can number its certificates.
void CertificateBatch::Number() {
    known_changed_ = ReloadBeneficiaries(known_, taught_, job_.lists_folder);
    log_ = LoadCertificateLog(InFolder(job_.lists_folder, kCertificateLogFileName));
    Group();
    const bool annul = job_.earlier == EarlierCertificates::kAnnul;
    // earlier_ receives the certificates already made with the other grouping.
    numbering_ = log_.Number(certificates_, job_.grouping, annul, &earlier_);
    if (!earlier_.empty() && job_.earlier == EarlierCertificates::kKeep) {
        // Kept: the month made again the way they were made, which finds them by their numbers.
        kept_ = earlier_;
        // The switch stays in job_, so the later run under the lock starts directly with the
        // grouping that was kept. Group must run again because the certificates themselves depend
        // on it.
        job_.grouping = OtherGrouping(job_.grouping);
        Group();
        numbering_ = log_.Number(certificates_, job_.grouping, false, &earlier_);
        // Still not empty after switching means there are certificates made each way.
        // job_.grouping is already switched, so its opposite is the grouping first asked for.
        if (!earlier_.empty()) RefuseKeeping(earlier_, GroupingWords(OtherGrouping(job_.grouping)));
    }
    const std::string period = job_.year + job_.month;
    paths_.clear();
    for (const Certificate& c : certificates_) paths_.push_back(InFolder(job_.folder, c.FileName()));
    // The joined PDF must come last, after one path per certificate in the order of certificates_:
    // WriteBatchFiles uses the position to choose what to draw and takes the last path for the
    // join.
    paths_.push_back(InFolder(job_.folder, PrintingFileName(period, job_.agent.rif)));
}

void CertificateBatch::Group() {
    const std::string period = job_.year + job_.month;
    // What the page cannot show is refused here, before a number is given for a paper that would
    // print "?" or lose a line.
    Party agent = job_.agent;
    MakePrintable(agent, "de la empresa");
    certificates_ = GroupCertificates(withholdings_, agent, known_, period, job_.issued, job_.grouping);
    for (Certificate& c : certificates_) {
        MakePrintable(c.beneficiary, "del beneficiario");
        for (Withholding& w : c.lines) {
            MakePrintable(w.invoice,
                          "El número de factura del beneficiario " + PrintedRif(c.beneficiary.rif));
            MakePrintable(w.control,
                          "El número de control del beneficiario " + PrintedRif(c.beneficiary.rif));
        }
    }
}

std::vector<std::string> ExistingFiles(const std::vector<std::string>& paths) {
    std::vector<std::string> out;
    for (const std::string& path : paths)
        if (FileFactsOf(path).exists) out.push_back(path);
    return out;
}

// Common writing sequence of both batches. Everything that can refuse the job (the lock, prepare,
// the check of target paths) comes before the first write. Then follow the log, the single PDFs,
// the joined PDF and the beneficiaries.
void WriteBatchFiles(const BatchFiles& files) {
    // Held until the function returns. Taken before prepare reads the log, or two runs could read
    // the same last number and both give out the next one.
    const FileLock lock = LockNumbering(files.lists_folder, files.waiting);
    files.prepare();
    const std::vector<std::string>& paths = files.paths;
    // The last path is the joined PDF, so 4 paths mean 3 documents. paths must not be empty, or
    // the subtraction would wrap; both batches always add the joined path.
    const std::size_t count = paths.size() - 1;
    for (const std::string& path : paths) RefuseProgramFile(path, files.lists_folder);
    // Saved before any PDF: a failure while drawing then leaves numbers recorded without their
    // paper, instead of papers whose numbers the next run could give to others.
    if (files.log)
        WriteFileAtomically(InFolder(files.lists_folder, kCertificateLogFileName), files.log->Bytes());
    // Flushed to disk a group at a time: a flush per file cost ten times the drawing.
    AtomicFileBatch pdfs(kPdfFlushGroup);
    AddDrawnPdfs(pdfs, paths, count, files.draw);
    // Has to finish before the join, which reads these files back.
    pdfs.Finish();
    // Joined from the files just written: drawn once, and never held whole.
    WriteJoinedPdf(paths.back(), paths, count, files.printing_title);
    // Skipped when nothing new was learnt, which leaves the file on disk untouched.
    if (files.known_changed)
        WriteFileAtomically(InFolder(files.lists_folder, kBeneficiariesFileName), files.known.Bytes());
}

std::vector<std::string> CertificateBatch::Existing() const { return ExistingFiles(paths_); }

// Needs a Plan before it, which refuses missing names; the work of Plan after that check is
// repeated here inside prepare.
void CertificateBatch::Write() {
    WriteBatchFiles(
        {.lists_folder = job_.lists_folder,
         .waiting = job_.waiting,
         .prepare =
             [this] {
                 // Another run may have taken numbers since Plan, so certificates_, log_ and
                 // paths_ are rebuilt from the current files before they are used.
                 Number();
                 // When keeping succeeds Number leaves earlier_ empty, and when annulling a filled
                 // list is expected. What stops here is a run with earlier certificates and no
                 // decision about them, even if they appeared only after Plan.
                 if (!earlier_.empty() && job_.earlier != EarlierCertificates::kAnnul)
                     throw UserError(
                         EarlierText(earlier_, GroupingWords(OtherGrouping(job_.grouping))) +
                         ": no se numeró nada. Diga antes si se conservan o se anulan y se sustituyen.");
             },
         .paths = paths_,
         .draw = [this](std::size_t i,
                        ByteSink& sink) { WriteCertificatesPdf({&certificates_[i]}, job_.created, sink); },
         .printing_title = "Comprobantes de retención ISLR",
         .log = &log_,
         .known = known_,
         .known_changed = known_changed_});
}

// numbering and numbers_and_rifs run in parallel, one entry per document. Only changed ones are
// listed by number; unchanged ones count just in the total, so one new, one changed and one
// unchanged begin "3 comprobantes (1 nuevo, 1 cambiado: N° ".
std::string NumberingSummary(std::string_view one, std::string_view many,
                             const std::vector<Numbering>& numbering,
                             const std::vector<std::pair<std::string, std::string>>& numbers_and_rifs) {
    std::size_t fresh = 0, changed = 0;
    std::string which;
    for (std::size_t i = 0; i < numbering.size(); ++i) {
        fresh += numbering[i] == Numbering::kNew ? 1 : 0;
        if (numbering[i] != Numbering::kChanged) continue;
        ++changed;
        which += (which.empty() ? ": " : "; ") + std::string("N° ") + numbers_and_rifs[i].first + " de " +
                 PrintedRif(numbers_and_rifs[i].second);
    }
    const std::size_t n = numbering.size();
    return std::to_string(n) + " " + std::string(n == 1 ? one : many) + " (" + std::to_string(fresh) +
           (fresh == 1 ? " nuevo, " : " nuevos, ") + std::to_string(changed) +
           (changed == 1 ? " cambiado" : " cambiados") + which + ")";
}

std::string AnnulledSummary(EarlierCertificates what, const std::vector<EarlierCertificate>& earlier) {
    // Empty unless certificates were really annulled, so Summary can append it without a test.
    if (what != EarlierCertificates::kAnnul || earlier.empty()) return {};
    return " · Anulados y sustituidos: " + EarlierList(earlier, earlier.size());
}

std::string CertificateBatch::Summary() const {
    std::vector<std::pair<std::string, std::string>> numbers;
    Hundredths withheld = 0;
    for (const Certificate& c : certificates_) {
        numbers.emplace_back(c.number, c.beneficiary.rif);
        withheld += c.withheld;
    }
    return NumberingSummary("comprobante", "comprobantes", numbering_, numbers) + " en " +
           FullPath(job_.folder) + " · Retención: " + FormatVenezuelan(withheld) +
           AnnulledSummary(job_.earlier, earlier_);
}

// ---- The year ----------------------------------------------------------------------------------------

AnnualBatch::AnnualBatch(const std::vector<RelationMonth>& months, CertificateJob job)
    : job_(std::move(job)) {
    // Must precede front(), which has no meaning on an empty vector.
    if (months.empty()) throw UserError("Elija las relaciones del año: no hay ninguna.");
    const RelationMonth& first = months.front();
    job_.year = first.year;
    std::unordered_set<std::string> seen;
    for (const RelationMonth& m : months) {
        // Each relation is compared with the first one, which is enough to make them all agree.
        // The plain form is used so that a RIF written in two ways is still the same agent.
        if (PlainRif(m.rif) != PlainRif(first.rif))
            throw UserError("Las relaciones son de agentes distintos: " + m.source + " es de " +
                            PrintedRif(m.rif) + " y " + first.source + " de " + PrintedRif(first.rif) + ".");
        if (m.year != first.year)
            throw UserError("Las relaciones son de años distintos: " + m.source + " es de " + m.year + " y " +
                            first.source + " de " + first.year + ".");
        const int month = m.month.size() == 2 ? std::stoi(m.month) : 0;
        if (month < 1 || month > 12 || m.month.find_first_not_of("0123456789") != std::string::npos)
            throw UserError("El período de " + m.source + " no tiene un mes válido: «" + m.month + "».");
        MonthWithholdings g;
        g.month = month;
        g.withholdings = ReadWithholdings(*m.table);
        // As with the monthly batch, deducted once here; Statements later works from copies of
        // months_.
        ApplySustraendo(g.withholdings, job_.ut, job_.mode);
        months_.push_back(std::move(g));
    }
    missing_months_ = ::MissingMonths(months_);
    known_ = LoadBeneficiaries(InFolder(job_.lists_folder, kBeneficiariesFileName));
    std::unordered_set<std::string> asked;
    // All tables are learnt before any name is looked up, so a name that only December's table
    // gives also serves January's rows. For names that differ, the table given last wins.
    for (const RelationMonth& m : months) {
        if (LearnFromTable(known_, *m.table).changed) known_changed_ = true;
        LearnFromTable(taught_, *m.table);
    }
    // A RIF without a name in several months is listed once, because asked lets only its first
    // appearance through.
    for (const RelationMonth& m : months)
        for (const std::string& rif : MissingNames(known_, *m.table))
            if (asked.insert(rif).second) missing_.push_back(rif);
}

void AnnualBatch::Name(const std::string& rif, const std::string& name, const std::string& address) {
    taught_.Learn(rif, name, address);
    if (known_.Learn(rif, name, address)) known_changed_ = true;
    std::erase_if(missing_, [&](const std::string& r) {
        const Beneficiary* b = known_.Find(r);
        return b && !b->name.empty();
    });
}

void AnnualBatch::Plan() {
    if (!missing_.empty()) {
        std::string list;
        for (const std::string& rif : missing_) list += (list.empty() ? "" : ", ") + PrintedRif(rif);
        throw UserError("Faltan los nombres de estos beneficiarios: " + list +
                        ". Agregue la columna NombreRetenido o escríbalos en el archivo de beneficiarios.");
    }
    // A month given twice is found here, when BuildAnnualStatements throws, and not in the
    // constructor.
    Statements();
    paths_.clear();
    for (const AnnualStatement& s : statements_) paths_.push_back(InFolder(job_.folder, s.FileName()));
    // Last again, after one path per statement in the same order, as WriteBatchFiles expects.
    paths_.push_back(InFolder(job_.folder, AnnualPrintingFileName(job_.year, job_.agent.rif)));
}

void AnnualBatch::Statements() {
    Party agent = job_.agent;
    MakePrintable(agent, "de la empresa");
    // months_ is passed by value, so the sorting done inside leaves the member as it was and
    // Statements can run again in Write.
    statements_ = BuildAnnualStatements(months_, agent, known_, job_.year, job_.issued);
    for (AnnualStatement& s : statements_) MakePrintable(s.beneficiary, "del beneficiario");
}

std::vector<std::string> AnnualBatch::Existing() const { return ExistingFiles(paths_); }

void AnnualBatch::Write() {
    // The statements take no number; the lock keeps the beneficiaries file whole when runs meet.
    WriteBatchFiles(
        {.lists_folder = job_.lists_folder,
         .waiting = job_.waiting,
         .prepare =
             [this] {
                 known_changed_ = ReloadBeneficiaries(known_, taught_, job_.lists_folder);
                 // Picks up names changed on disk since Plan. paths_ needs no rebuilding: which
                 // statements there are, their order and their file names depend on months_, the
                 // year and the RIFs, and none of these change here.
                 Statements();
             },
         .paths = paths_,
         .draw = [this](std::size_t i,
                        ByteSink& sink) { WriteAnnualStatementPdf(statements_[i], job_.created, sink); },
         .printing_title = "AR-CV " + job_.year,
         .known = known_,
         .known_changed = known_changed_});
}

std::string AnnualBatch::Summary() const {
    const std::size_t n = statements_.size();
    return std::to_string(n) + (n == 1 ? " comprobante AR-CV" : " comprobantes AR-CV") + " de " + job_.year +
           " en " + FullPath(job_.folder);
}

// Months 2 and 5 give "estos meses: febrero, mayo"; a single month takes the singular.
std::string MissingMonthsText(const std::vector<int>& months) {
    std::string list;
    for (const int m : months) list += (list.empty() ? "" : ", ") + MonthName(m);
    return "Los archivos elegidos no tienen " +
           std::string(months.size() == 1 ? "este mes: " : "estos meses: ") + list + ".";
}
