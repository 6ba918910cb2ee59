#pragma once

#include <string>
#include <vector>

#include "comprobantes/Certificates.h"

// The year's statement a beneficiary receives (AR-CV): per month, concept and rate, what was paid and
// withheld.

struct AnnualLine {
    int month = 0;  // 1 to 12
    int code = 0;   // the concept's code
    Hundredths rate{0};
    Hundredths paid{0};         // "Total cantidad pagada o abonada en cuenta"
    Hundredths base{0};         // "Cantidad objeto de retención"
    Hundredths withheld{0};     // "Impuesto retenido"
    Hundredths accumulated{0};  // "Impuesto retenido acumulado"
};

struct AnnualStatement {
    std::string year;
    std::string issued;  // dd/mm/aaaa
    Party agent;
    Party beneficiary;
    std::vector<AnnualLine> lines;  // by month, then concept, then rate
    Hundredths paid{0}, base{0}, withheld{0};

    // ARCV_<AAAA>_<RIF retenido>.pdf
    std::string FileName() const;
};

// One month of the year: its number and its withholdings, sustraendo already applied.
struct MonthWithholdings {
    int month = 0;
    std::vector<Withholding> withholdings;
};

// The statements of every beneficiary of the months given, in the order each first appears (months
// in calendar order). The relation files carry only the base, so the amount paid is the base too.
// Throws UserError when a month is given twice.
std::vector<AnnualStatement> BuildAnnualStatements(std::vector<MonthWithholdings> months, const Party& agent,
                                                   const Beneficiaries& known, const std::string& year,
                                                   const std::string& issued);

// The months (1 to 12) none of the given ones is.
std::vector<int> MissingMonths(const std::vector<MonthWithholdings>& months);
// "enero", …
std::string MonthName(int month);
