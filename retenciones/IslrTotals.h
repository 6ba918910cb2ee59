#pragma once

#include "fiscal/Sustraendo.h"
#include "retenciones/Review.h"
#include "tabla/WithholdingsTable.h"

// The month's ISLR figures, the one source for every place that shows them: the window's status
// line, each summary line of morvak-retenciones, and the certificates, whose withheld amounts add up
// to the same "Retención". Read as the review reads the values (amounts such as 1.234,50, rates such as
// 3 %, codes such as 2, dates such as 5/11/2026 as their corrections would leave them); "Retención" is
// taken after the sustraendo, per payment or per month as the settings say, by the rule the
// certificates apply (AppliedSustraendos). Rows whose amount or rate cannot be read are counted apart;
// rows whose code or date cannot be read, or that fall before every UT, take no sustraendo: the review
// reports them.
Totals IslrDeclarationTotals(const WithholdingsTable& table, const UtTable& ut, SustraendoMode mode);
