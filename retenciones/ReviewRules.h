#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "fiscal/Dates.h"
#include "fiscal/Rif.h"
#include "retenciones/Review.h"

// The review's rules for each field of a withholding, and the corrections that keep a value: what
// ReviewRelation checks cell by cell and what Review::Describe proposes. Each check gives the
// finding of the first rule a text breaks, or kNoFinding; each correction the text that keeps the
// value, or nothing when none is known or the text is right already.
namespace review_rules {

inline constexpr std::array<std::string_view, kFieldCount> kFieldNames = {
    "RifRetenido",    "NumeroFactura",  "NumeroControl",       "FechaOperacion",
    "CodigoConcepto", "MontoOperacion", "PorcentajeRetencion",
};

inline constexpr auto kNoFinding = static_cast<FindingCode>(0xFF);

std::string_view Trimmed(std::string_view t);
std::string TwoDigits(int n);

// A letter V, E, J, P or G and 9 digits.
bool IsRif(std::string_view t);
FindingCode CheckRif(std::string_view t);
std::optional<std::string> RifCorrection(std::string_view t);

FindingCode CheckInvoice(std::string_view t);
std::optional<std::string> InvoiceCorrection(std::string_view t);

FindingCode CheckControl(std::string_view t);
std::optional<std::string> ControlCorrection(std::string_view t);

struct Date {
    int day = 0, month = 0, year = 0;
};
bool IsRealDate(const Date& d);
// The strict form dd/mm/aaaa, read in place: every row has one.
std::optional<Date> StrictDate(std::string_view t);
// d/m/aaaa with one or two digits for day and month, or aaaa-mm-dd.
std::optional<Date> LooseDate(std::string_view t);
std::optional<std::string> DateCorrection(std::string_view t);

FindingCode CheckConcept(std::string_view t);
std::optional<std::string> ConceptCorrection(std::string_view t);
// The concept number a row's code has, or will have once corrected; 0 when none.
int RowConcept(std::string_view t);

FindingCode CheckAmount(std::string_view t);
std::optional<std::string> AmountCorrection(std::string_view t);
std::optional<std::string> RateCorrection(std::string_view t);

// The known name a header differs from only in case or by one or two letters, or Field::kNone.
Field ClosestField(std::string_view header);

struct PeriodCheck {
    bool valid = false;
    std::optional<std::string> month_correction;
    int year = 0, month = 0;  // as the dates are compared, corrected when the month can be
};
PeriodCheck CheckPeriod(std::string_view year, std::string_view month);

}  // namespace review_rules
