#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/ByteSink.h"
#include "fiscal/Decimal.h"
#include "fiscal/Fortnight.h"
#include "tabla/WithholdingsTable.h"

// The fortnight's IVA withholdings file for the SENIAT portal: no header, one line per document and
// rate, 16 fields separated by TAB, every line ended by CR LF; amounts with a decimal point and two
// decimals, dates AAAA-MM-DD, text fields in ASCII. A fortnight without rows gives the one line of
// "sin retenciones": the agent's RIF, the period and fourteen 0 fields.

// The texts of a declaration besides its table: the agent's RIF (from the company), the period's
// year and month texts, and the fortnight (1 or 2).
struct IvaTexts {
    std::string rif;
    std::string year;
    std::string month;
    int half = 1;

    bool operator==(const IvaTexts&) const = default;
};

// The fortnight the texts name: a year of four digits, a month of 01 to 12 (or 1 to 9), a half of 1
// or 2. Nothing otherwise.
std::optional<Fortnight> FortnightOf(const IvaTexts& texts);

// "RETENCIONES_IVA_J123456789_202603_Q2.TXT", the name proposed for the file.
std::string IvaFileName(const IvaTexts& texts);

// A text field as the file carries it: blanks at the ends dropped, TAB, CR, LF and other control
// characters removed, accented Latin letters without their accents (á to a, Ñ to N, º to o), any
// other character outside ASCII as "?". The review reports every cell this changes.
std::string FieldText(std::string_view text);
// Whether FieldText leaves text as it is.
bool IsFieldText(std::string_view text);

// A date of the sheet as the file writes it, "AAAA-MM-DD": from dd/mm/aaaa or aaaa-mm-dd of a real
// day, with two digits for day and month. Nothing for any other text.
std::optional<std::string> FileDate(std::string_view text);

// "1234.50": the file's amounts, always two decimals.
std::string TwoDecimals(Hundredths value);

// The IVA withheld: base × alícuota / 100 × porcentaje / 100, rounded half up to the cent once, over
// the exact product (all three in hundredths). The portal refuses a line whose IVA withheld differs.
Hundredths WithheldOf(Hundredths base, Hundredths alicuota, Hundredths porcentaje);
// The IVA of a line: base × alícuota / 100, to the cent.
Hundredths TaxOf(Hundredths base, Hundredths alicuota);

// Throws UserError when the table has data rows and lacks a column the file needs.
void ValidateIvaTable(const WithholdingsTable& table);

// Writes the file's bytes into sink. numbers, when given, holds per table row the certificate number
// assigned to a row without one (empty: the row's own NumeroComprobante). Values the review accepts
// are written in the file's form; any other cell goes as its FieldText, since the review has reported
// it. Throws UserError, before writing anything, when a column the file needs is missing or a row
// has no certificate number.
void WriteIvaFile(const WithholdingsTable& table, const IvaTexts& texts, ByteSink& sink,
                  const std::vector<std::string>* numbers = nullptr);
