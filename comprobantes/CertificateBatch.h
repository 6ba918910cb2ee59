#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "comprobantes/AnnualStatement.h"
#include "comprobantes/Beneficiaries.h"
#include "comprobantes/CertificatePdf.h"
#include "comprobantes/Certificates.h"
#include "comprobantes/PdfFiles.h"  // the file step both batches share
// Both batches bring their texts to what the page shows before numbering.
#include "comprobantes/PrintableText.h"
#include "files/FileLock.h"
#include "tabla/WithholdingsTable.h"

// Making one month's certificates into a folder, in the steps both programs take: read what is
// known, find the names still missing, number, write. The lists live beside the settings file.

inline constexpr std::string_view kBeneficiariesFileName = "Morvak_Anexo_Beneficiarios.csv";
inline constexpr std::string_view kCertificateLogFileName = "Morvak_Anexo_Comprobantes.csv";
// Held while the two lists are read, numbered and written, so that runs at once take turns.
inline constexpr std::string_view kNumberingLockFileName = "Morvak_Anexo_Comprobantes.lock";

// name in folder: folder, a separator unless it ends in one, name; name alone for an empty folder.
std::string InFolder(const std::string& folder, std::string_view name);

// The list at path; an absent file is an empty list. Throws UserError when it cannot be read.
Beneficiaries LoadBeneficiaries(const std::string& path);
CertificateLog LoadCertificateLog(const std::string& path);

// What the certificates print of the agent that the settings file lacks, said before they are made:
// "CE01 no tiene dirección fiscal ni teléfono; los comprobantes los llevan …"; empty when nothing is
// missing. who names the company (its code, or its RIF on the command line).
std::string MissingAgentDataText(const Party& agent, const std::string& who);
// known as the lists' folder's beneficiaries file now has it, with the names a run was taught learnt
// again over it (another run may have added names since it was first read); whether they change it.
bool ReloadBeneficiaries(Beneficiaries& known, const Beneficiaries& taught, const std::string& lists_folder);

// Throws UserError naming it when target is one of the program's own files: the settings file at
// settings_path (unless empty) or a list of lists_folder (the log, the beneficiaries file, the
// numbering's lock), through its own name, another name or a link, or, when not made yet, its path.
// A save or a certificate over one of them would lose the numbering or the settings.
void RefuseProgramFile(const std::string& target, const std::string& lists_folder,
                       const std::string& settings_path = {});

// The numbering's lock in the lists' folder, waited for up to two minutes (waiting is called once
// after a second of it); UserError when it does not come. Whatever reads the log or the beneficiaries
// file to write them again holds it from the read to the write.
FileLock LockNumbering(const std::string& lists_folder, const std::function<void()>& waiting);

// The file step every batch of papers takes (a month's, a year's, a fortnight's), in its order. Under
// the numbering's lock in lists_folder (waiting as LockNumbering does), prepare reads the lists again
// and numbers or builds the papers against them as they are now, which may change paths; then no path
// may be one of the program's files (RefuseProgramFile), the log goes first when there is one (so that
// no number is ever given twice), then each PDF drawn by draw (the i-th into paths[i]) as one
// AtomicFileBatch, the file for printing (the last path) joined from them under printing_title, and the
// beneficiaries file when prepare or the batch changed it.
struct BatchFiles {
    const std::string& lists_folder;
    const std::function<void()>& waiting;
    std::function<void()> prepare;
    const std::vector<std::string>& paths;  // one per paper, then the file for printing
    std::function<void(std::size_t, ByteSink&)> draw;
    std::string printing_title;
    const CertificateLog* log = nullptr;  // nothing for papers without numbers (the AR-CV)
    const Beneficiaries& known;
    const bool& known_changed;
};
void WriteBatchFiles(const BatchFiles& files);

// Those of paths that exist already: replaced only after the user says so, once for all.
std::vector<std::string> ExistingFiles(const std::vector<std::string>& paths);

struct CertificateJob {
    std::string lists_folder;  // where the two lists live (the settings file's folder), ending in '/'
    std::string folder;        // where the PDFs go
    Party agent;
    std::string year, month;  // the relation's period
    std::string issued;       // dd/mm/aaaa
    UtTable ut = DefaultUtTable();
    SustraendoMode mode = SustraendoMode::kPerPayment;
    Grouping grouping = Grouping::kPerBeneficiary;
    // When the month's withholdings are on certificates made in the other grouping.
    EarlierCertificates earlier = EarlierCertificates::kAsk;
    PdfCreated created;
    // Called when the write waits for another run's numbering, to say so.
    std::function<void()> waiting;
};

class CertificateBatch {
  public:
    // Reads the table's withholdings (UserError for a value the certificates cannot read), the
    // beneficiaries file, and learns the names the table brings.
    CertificateBatch(const WithholdingsTable& table, CertificateJob job);

    // RIFs without a name yet (plain, in table order); none may remain when Plan runs.
    const std::vector<std::string>& Missing() const { return missing_; }
    // RIFs the table itself gives two names (the last row's kept).
    const std::vector<std::string>& Conflicting() const { return conflicting_; }
    // A name (and address) the user gave for a missing RIF.
    void Name(const std::string& rif, const std::string& name, const std::string& address);

    // Reads the log and numbers the certificates; throws UserError when a name is still missing.
    void Plan();
    const std::vector<Certificate>& Certificates() const { return certificates_; }
    const std::vector<Numbering>& Numbers() const { return numbering_; }
    // The live certificates of the other grouping that the month's withholdings are on, as the last
    // numbering found them: to be asked about (kAsk; Write refuses while there are any), or those
    // annulled (kAnnul).
    const std::vector<EarlierCertificate>& Earlier() const { return earlier_; }
    // Those kept (kKeep), the month having been made again in their grouping (GroupedAs()).
    const std::vector<EarlierCertificate>& Kept() const { return kept_; }
    Grouping GroupedAs() const { return job_.grouping; }
    // What to do about the earlier certificates; Plan again after it.
    void Decide(EarlierCertificates what) { job_.earlier = what; }
    // The paths the write makes: one per certificate, then the one with all of them for printing.
    const std::vector<std::string>& Paths() const { return paths_; }
    // Those of Paths that exist already: replaced only after the user says so, once for all.
    std::vector<std::string> Existing() const;

    // Under the numbering's lock: reads both lists again and numbers again against them as they are
    // now (another run may have numbered since Plan; Certificates and Paths then change), then writes
    // the log (first, so that no number is ever given twice), each PDF, the printing PDF and the
    // beneficiaries file, each atomically; the PDFs as one AtomicFileBatch, so a failure leaves the
    // ones before it written and says how many.
    void Write();
    // "3 comprobantes (1 nuevo, 0 cambiados) en /carpeta · Retención: 1.092,50": the withheld total is
    // the sum of the certificates, which is the month's (IslrDeclarationTotals).
    std::string Summary() const;

  private:
    // Reads both lists, adds the names taught, numbers.
    void Number();
    // The certificates of the grouping, their texts brought to what the page shows.
    void Group();

    CertificateJob job_;
    std::vector<Withholding> withholdings_;
    Beneficiaries known_;
    // The names this run brings (the table's, the user's), learnt again over the file as it is at the write.
    Beneficiaries taught_;
    bool known_changed_ = false;
    std::vector<std::string> missing_, conflicting_;
    CertificateLog log_;
    std::vector<Certificate> certificates_;
    std::vector<Numbering> numbering_;
    std::vector<EarlierCertificate> earlier_, kept_;
    std::vector<std::string> paths_;
};

// "uno por beneficiario", "uno por retención"; the other grouping.
std::string_view GroupingWords(Grouping grouping);
Grouping OtherGrouping(Grouping grouping);
// Said when the earlier certificates cannot be kept: the withholdings are on certificates of both
// groupings at once (a log written before this check). made_as: the grouping asked for, in words.
[[noreturn]] void RefuseKeeping(const std::vector<EarlierCertificate>& earlier, std::string_view made_as);

// "3 comprobantes (1 nuevo, 1 cambiado: N° 20261100000002 de V-12345678-9)": what numbering did, the
// changed ones named, since their PDFs are issued again under the same number. numbers_and_rifs
// holds each certificate's number and plain RIF, in the order of numbering.
std::string NumberingSummary(std::string_view one, std::string_view many,
                             const std::vector<Numbering>& numbering,
                             const std::vector<std::pair<std::string, std::string>>& numbers_and_rifs);

// " · Anulados y sustituidos: N° … de V-…, …" after a summary, when earlier certificates were annulled.
std::string AnnulledSummary(EarlierCertificates what, const std::vector<EarlierCertificate>& earlier);

// COMPROBANTES_<AAAAMM>_<RIF agente>.pdf: all of a month's certificates, for printing.
std::string PrintingFileName(const std::string& period, const std::string& agent_rif);
// ARCV_TODOS_<AAAA>_<RIF agente>.pdf: all of a year's statements (AR-CV), for printing.
std::string AnnualPrintingFileName(const std::string& year, const std::string& agent_rif);

// One month's relation, as read from its file.
struct RelationMonth {
    const WithholdingsTable* table = nullptr;
    std::string rif;     // RifAgente
    std::string year;    // of Periodo
    std::string month;   // of Periodo, "01" to "12"
    std::string source;  // the file's name, for messages
};

// Making the year's statements (AR-CV) from the months' relations, in the same steps. job's year and
// month are not used: the relations bring theirs.
class AnnualBatch {
  public:
    // Throws UserError when the relations are of different agents or years, a month repeats, or a
    // value cannot be read.
    AnnualBatch(const std::vector<RelationMonth>& months, CertificateJob job);

    // The months of the year no relation given holds, named before anything is made.
    const std::vector<int>& MissingMonths() const { return missing_months_; }
    const std::vector<std::string>& Missing() const { return missing_; }
    void Name(const std::string& rif, const std::string& name, const std::string& address);

    void Plan();
    const std::vector<AnnualStatement>& Statements() const { return statements_; }
    // One per statement, then the one with all of them for printing.
    const std::vector<std::string>& Paths() const { return paths_; }
    std::vector<std::string> Existing() const;
    void Write();
    std::string Summary() const;

  private:
    // The statements from what is known, their texts brought to what the page shows.
    void Statements();

    CertificateJob job_;
    std::vector<MonthWithholdings> months_;
    std::vector<int> missing_months_;
    Beneficiaries known_;
    Beneficiaries taught_;
    bool known_changed_ = false;
    std::vector<std::string> missing_;
    std::vector<AnnualStatement> statements_;
    std::vector<std::string> paths_;
};

// "Los archivos elegidos no tienen estos meses: enero, marzo."
std::string MissingMonthsText(const std::vector<int>& months);
