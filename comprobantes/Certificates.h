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

struct Certificate {
    std::string number;  // AAAAMM + 8 digits, from the log
    std::string issued;  // dd/mm/aaaa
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
};

// A number is AAAAMM and 8 digits of a company's sequence, so the sequence stops here.
inline constexpr long long kLastCertificateSequence = 99'999'999;

// What numbering did to one certificate.
enum class Numbering { kNew, kSame, kChanged };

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
    std::vector<Numbering> Number(std::vector<Certificate>& certificates, Grouping grouping);

  private:
    std::vector<LogEntry> entries_;
};
