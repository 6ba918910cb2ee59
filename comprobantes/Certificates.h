#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "comprobantes/Beneficiaries.h"
#include "fiscal/Decimal.h"
#include "fiscal/Party.h"
#include "fiscal/Sustraendo.h"
#include "tabla/WithholdingsTable.h"

// One withholding as a certificate prints it.
struct Withholding {
    int row = 0;              // the table's row
    std::string beneficiary;  // plain RIF
    std::string invoice;
    std::string control;
    std::string date;  // dd/mm/aaaa, as the table has it
    int code = 0;
    Hundredths base{0};  // MontoOperacion
    Hundredths rate{0};  // PorcentajeRetencion, in hundredths of a point
    // base × rate = tax; tax − sustraendo = withheld, each to the cent, so that every column of a
    // certificate sums. The sustraendo is the one applied: never more than the tax.
    Hundredths tax{0};
    Hundredths sustraendo{0};
    Hundredths withheld{0};
    std::optional<UtValue> ut;  // the UT the sustraendo was computed with, for codes that carry one
};

// The data rows of a table, read for the certificates. The table is the one the review passed (with
// its corrections written): a value that still cannot be read throws UserError naming row and column.
std::vector<Withholding> ReadWithholdings(const WithholdingsTable& table);

// Sets each withholding's tax, sustraendo and withheld amount: tax = base × rate, to the cent; the
// sustraendo applied (AppliedSustraendos) is the one computed with the UT in force on the
// withholding's date, but never more than the tax; withheld = tax − sustraendo. Per month, the
// sustraendo of a beneficiary, code and rate is taken once, from that month's rows in order until it is
// used up. Throws UserError when a code that carries a sustraendo falls on a day before every UT.
void ApplySustraendo(std::vector<Withholding>& withholdings, const UtTable& ut, SustraendoMode mode);

// The month's withheld total as the certificates give it; the withholdings window shows it.
Hundredths TotalWithheld(const std::vector<Withholding>& withholdings);

// The month every row's FechaOperacion falls in, as (year "2026", month "03"), for a table that is no
// relation file and so names no period; nothing when the dates are missing, unreadable or of two months.
std::optional<std::pair<std::string, std::string>> PeriodOfRows(const WithholdingsTable& table);

// A certificate a new one takes the place of: its number and the day it was first issued.
struct Replaced {
    std::string number;
    std::string issued;  // dd/mm/aaaa

    bool operator==(const Replaced&) const = default;
};

struct Certificate {
    std::string number;  // AAAAMM + 8 digits, from the log
    std::string issued;  // dd/mm/aaaa
    // When the number was issued before with other content: the day of its first issue, which the
    // page names ("Reemisión del comprobante emitido el …"). Empty for a first issue.
    std::string first_issued;
    // The annulled certificates this one takes the place of ("Sustituye al comprobante N° …").
    std::vector<Replaced> replaces;
    std::string period;  // AAAAMM
    Party agent;
    Party beneficiary;
    std::vector<Withholding> lines;
    Hundredths base{0}, tax{0}, sustraendo{0}, withheld{0};

    // The invoices as the log keeps them: numbers separated by a blank.
    std::string Invoices() const;
    // COMPROBANTE_<AAAAMM>_<número>_<RIF retenido>.pdf
    std::string FileName() const;
};

enum class Grouping { kPerBeneficiary, kPerWithholding };

// The month's certificates, in the order each beneficiary first appears in the table (and, one per
// withholding, in row order), without numbers yet. Names and addresses come from known; a beneficiary
// without one must have been asked for before (MissingNames).
std::vector<Certificate> GroupCertificates(const std::vector<Withholding>& withholdings, const Party& agent,
                                           const Beneficiaries& known, const std::string& period,
                                           const std::string& issued, Grouping grouping);

// The taxes whose certificates share the log, each with its own sequence.
inline constexpr std::string_view kTaxIslr = "ISLR";
inline constexpr std::string_view kTaxIva = "IVA";

// A number is AAAAMM and 8 digits of a company's sequence, so the sequence stops here.
inline constexpr long long kLastCertificateSequence = 99'999'999;

// What numbering did to one certificate.
enum class Numbering { kNew, kSame, kChanged };

// One line of Morvak_Anexo_Comprobantes.csv.
struct LogEntry {
    std::string agent_rif;
    std::string number;
    std::string date;
    std::string period;
    std::string beneficiary_rif;
    std::string invoices;
    std::string withheld;  // "1.234,50"
    std::string file;
    std::string tax = std::string(kTaxIslr);  // the Impuesto column; a line without it is ISLR's

    // Whether the line annuls its number: its Archivo reads "ANULADO, sustituido por …".
    bool Annuls() const;
};

// The Archivo of a line that annuls its number, before the numbers that take its place.
inline constexpr std::string_view kAnnulledFile = "ANULADO, sustituido por ";

// A live certificate of the company and period that holds withholdings of a run which the run, in its
// grouping, does not make again: one made in the other grouping (or, in a log written before this
// check, a second certificate of one withholding). Left live, those withholdings would be on two.
struct EarlierCertificate {
    std::string number;
    std::string issued;  // of its first issue
    std::string party;   // plain RIF
    std::string documents;
    // Of its latest line, which the line annulling it repeats.
    std::string withheld, period;
};

// What a run does about earlier certificates: asks (numbers nothing until told), makes the period
// again in the other grouping, which keeps them and their numbers, or annuls them in the log and
// makes the new ones say which they replace.
enum class EarlierCertificates { kAsk, kKeep, kAnnul };

// "N° 20261100000002 de V-12345678-9, N° 20261100000003 de J-30855483-9": at most named, then how many
// more.
std::string EarlierList(const std::vector<EarlierCertificate>& earlier, std::size_t named = 5);
// "Estas retenciones ya están en 2 comprobantes hechos uno por beneficiario (N° …, N° …)", the way
// they were made given as words.
std::string EarlierText(const std::vector<EarlierCertificate>& earlier, std::string_view made_as);

// One certificate of a run as numbering sees it, for either tax.
struct PaperToNumber {
    std::string party;      // plain RIF
    std::string documents;  // the log's Facturas: the numbers separated by a blank
    std::string withheld;   // as the log writes it
    std::string given;      // a number the paper already carries (IVA's sheet), or empty
};

// A run's papers matched against the log's live certificates of one company, tax and period.
struct PaperNumbers {
    std::vector<std::string> numbers;  // per paper; empty where a new number is needed
    std::vector<Numbering> what;
    std::vector<std::string> first_issued;  // per paper, for a reissue (Certificate::first_issued)
    std::vector<EarlierCertificate> earlier;
    std::vector<std::vector<std::size_t>>
        earlier_papers;  // of each earlier one, the papers that hold its withholdings
};

// The log of every certificate number given, beside the settings file. Numbers are never reused: making
// a month again gives a beneficiary its number again, a new beneficiary the period's next number, and a
// certificate whose content changed keeps its number and gets a line of its own.
//
// The log began with ISLR alone and eight columns; the IVA certificates added a ninth, Impuesto. A log
// whose lines are all ISLR's is written in eight columns, byte for byte as before, so that it stays
// readable by earlier versions; once it holds an IVA line every line is written with its tax, the
// older ones as ISLR, and none is dropped.
//
// A log that contradicts itself would have numbers given again, so it is checked whole before any
// number is given: every line must have eight fields (or nine ending in ISLR or IVA), RIFs that are a
// letter and nine digits (compared in that form, without hyphens and in upper case), a period AAAAMM
// (an IVA one AAAAMMQ1 or AAAAMMQ2) and a number of its period's AAAAMM and 8 digits, and one number
// of a company's sequence may belong to one beneficiary and one period only.
//
// A certificate is annulled by one more line of its number, whose Archivo reads "ANULADO, sustituido
// por" and the numbers that take its place; its other fields repeat its latest line, so that an
// earlier version reads the log as before and finds nothing changed. An annulled number is never given
// again nor found again, whatever lines follow it. A log that annuls nothing keeps its bytes.
class CertificateLog {
  public:
    // Throws UserError naming source (the file, as messages show it) and the line when a check fails.
    static CertificateLog Parse(std::string_view bytes, std::string_view source = {});
    std::string Bytes() const;
    const std::vector<LogEntry>& Entries() const { return entries_; }
    // Lines another tax's numbering made, added at the end.
    void Append(const std::vector<LogEntry>& entries);

    // Numbers the ISLR certificates of one company and period and adds a line for each new or changed one.
    // One certificate per beneficiary is found again by the beneficiary, one per withholding by the
    // beneficiary and its invoice. Returns, per certificate, what happened. Throws UserError, and adds
    // nothing, when the period's sequence would pass kLastCertificateSequence.
    //
    // When the run's withholdings are on earlier certificates (EarlierCertificate), they go to
    // *earlier and, unless annul, nothing is added: the numbers are given only to show them. With
    // annul, each earlier certificate gets a line annulling it and the new ones their replaces.
    std::vector<Numbering> Number(std::vector<Certificate>& certificates, Grouping grouping,
                                  bool annul = false, std::vector<EarlierCertificate>* earlier = nullptr);

    // The live certificates of one company, tax and period matched against a run's papers: a paper
    // one per document (or per withholding) finds the number of its party and documents; one per
    // party the single live number of its party that holds any of its documents (or its party's only
    // number). A number a paper carries is its own. Then the live ones not found that hold a paper's
    // documents are earlier ones, unless of a paper's own key one per document.
    PaperNumbers Match(std::string_view agent, std::string_view tax, std::string_view period,
                       const std::vector<PaperToNumber>& papers, bool per_document) const;
    // With numbers given to every paper: the lines of what is new or changed, then one annulling
    // each earlier certificate (when annul), added at the end.
    void AddLines(const PaperNumbers& matched, const std::vector<LogEntry>& issued, bool annul);

  private:
    std::vector<LogEntry> entries_;
};
