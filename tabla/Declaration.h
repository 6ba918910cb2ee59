#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/ByteSink.h"
#include "fiscal/Sustraendo.h"
#include "tabla/Findings.h"
#include "tabla/WithholdingsTable.h"

// A declaration as the window, the command line and the certificates see it, whichever module
// declares it: rows come in, are reviewed, corrected, and a file goes out. Each module gives one
// (retenciones/IslrDeclaration.h, iva/IvaDeclaration.h); what it does is the module's own functions,
// named there.

// The texts of a declaration besides its table, which the review judges and the corrections may change.
struct DeclarationTexts {
    std::string rif;    // the agent's, from the company
    std::string year;   // the period's year text
    std::string month;  // the period's month text
    int half = 0;       // the fortnight, 1 or 2, of a declaration by fortnights; 0 for a month's

    bool operator==(const DeclarationTexts&) const = default;
};

// What the general settings give a declaration's figures: the dated UT table and how the sustraendo
// is taken. A declaration without a sustraendo leaves them unread.
struct DeclarationSettings {
    UtTable ut = DefaultUtTable();
    SustraendoMode mode = SustraendoMode::kPerPayment;
};

// The file the declaration writes, as a save dialog proposes it.
struct DeclarationFile {
    std::string name;            // "RETENCIONES_IVA_J123456789_202603_Q2.TXT"
    std::string_view filter;     // "Texto (*.TXT)"
    std::string_view extension;  // added to a name typed without one
};

class Declaration {
  public:
    virtual ~Declaration() = default;

    // The columns a sheet of it names in its first row, in the file's order.
    virtual std::vector<std::string_view> Columns() const = 0;

    // The review of the table as the file would carry it with these texts.
    virtual std::unique_ptr<Findings> Review(const WithholdingsTable& table,
                                             const DeclarationTexts& texts) const = 0;
    // The declaration's figures into review's status line, from its one totals function: the same
    // figures the command line's summary and the certificates print. review is one Review gave for
    // table.
    virtual void UseTotals(Findings& review, const WithholdingsTable& table,
                           const DeclarationSettings& settings) const = 0;
    // Writes every correction review lists into table and texts, as the module's corrections do;
    // returns how many. typed: corrections written by hand, by finding index (empty: none for it).
    // review is one Review gave for exactly these. Throws UserError, changing nothing, when the table
    // would grow past its limits.
    virtual std::size_t Correct(const Findings& review, WithholdingsTable& table, DeclarationTexts& texts,
                                const std::map<std::size_t, std::string>& typed = {}) const = 0;
    // How many rounds of corrections the command line's --corregir makes at most: a correction may make
    // another value readable, which the next round corrects.
    virtual int CorrectionRounds() const { return 1; }

    // Throws UserError, in Spanish, when no file can be written from the table and texts.
    virtual void Validate(const WithholdingsTable& table, const DeclarationTexts& texts) const = 0;
    // The file's exact bytes into sink; throws as Validate does, before writing anything.
    virtual void Write(const WithholdingsTable& table, const DeclarationTexts& texts,
                       ByteSink& sink) const = 0;
    virtual DeclarationFile File(const DeclarationTexts& texts) const = 0;
};
