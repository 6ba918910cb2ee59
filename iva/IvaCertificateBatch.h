#pragma once

#include <functional>
#include <string>
#include <vector>

#include "comprobantes/CertificateBatch.h"
#include "iva/IvaCertificatePdf.h"
#include "iva/IvaCertificates.h"

// Making a fortnight's IVA certificates into a folder, in the steps of ISLR's (CertificateBatch): read
// what is known, find the suppliers' names still missing, number through the log, write. The lists are
// the same two files beside the settings file.

struct IvaCertificateJob {
    std::string lists_folder;  // the settings file's folder
    std::string folder;        // where the PDFs go
    Party agent;
    Fortnight fortnight;
    std::string issued;  // dd/mm/aaaa
    CertificateGrouping grouping = CertificateGrouping::kPerSupplier;
    // When the fortnight's withholdings are on certificates made in the other grouping.
    EarlierCertificates earlier = EarlierCertificates::kAsk;
    PdfCreated created;
    // Called when the write waits for another run's numbering, to say so.
    std::function<void()> waiting;
};

// COMPROBANTES_IVA_<AAAAMMQn>_<RIF agente>.pdf: all of a fortnight's certificates, for printing.
std::string IvaPrintingFileName(const Fortnight& fortnight, const std::string& agent_rif);

class IvaCertificateBatch {
  public:
    // Reads the sheet's rows (UserError for a value the certificates cannot read, or no rows), the
    // beneficiaries file, and learns the NombreProveedor names the sheet brings.
    IvaCertificateBatch(const WithholdingsTable& table, IvaCertificateJob job);

    const std::vector<std::string>& Missing() const { return missing_; }
    const std::vector<std::string>& Conflicting() const { return conflicting_; }
    void Name(const std::string& rif, const std::string& name, const std::string& address);

    // Reads the log and numbers the certificates; throws UserError when a name is still missing or a
    // number cannot be given.
    void Plan();
    const std::vector<IvaCertificate>& Certificates() const { return certificates_; }
    const std::vector<Numbering>& Numbers() const { return numbering_; }
    // The earlier certificates, as CertificateBatch has them.
    const std::vector<EarlierCertificate>& Earlier() const { return earlier_; }
    const std::vector<EarlierCertificate>& Kept() const { return kept_; }
    CertificateGrouping GroupedAs() const { return job_.grouping; }
    void Decide(EarlierCertificates what) { job_.earlier = what; }
    // Per table row, its certificate's number: the TXT's column 13.
    std::vector<std::string> NumbersByRow() const;
    const std::vector<std::string>& Paths() const { return paths_; }
    std::vector<std::string> Existing() const;

    // Under the numbering's lock, numbers again against both lists as they are now (as ISLR's batch
    // does), then writes the log first (no number is ever given twice), each PDF, the printing PDF and
    // the beneficiaries file, each atomically.
    void Write();
    // "3 comprobantes de IVA (1 nuevo, 0 cambiados) en /carpeta · Base imponible: … · IVA retenido: …",
    // the sums of the certificates, which are the fortnight's (IvaDeclarationTotals).
    std::string Summary() const;

  private:
    void Number();
    void Group();

    IvaCertificateJob job_;
    int row_count_ = 0;
    std::vector<IvaLine> lines_;
    Beneficiaries known_;
    Beneficiaries taught_;  // the names this run brings
    bool known_changed_ = false;
    std::vector<std::string> missing_, conflicting_;
    CertificateLog log_;
    std::vector<IvaCertificate> certificates_;
    std::vector<Numbering> numbering_;
    std::vector<EarlierCertificate> earlier_, kept_;
    std::vector<std::string> paths_;
};

// "uno por proveedor", "uno por documento"; the other grouping.
std::string_view GroupingWords(CertificateGrouping grouping);
CertificateGrouping OtherGrouping(CertificateGrouping grouping);
