#pragma once

#include "fiscal/Decimal.h"
#include "tabla/WithholdingsTable.h"

// The fortnight's IVA figures, the one source for every place that shows them: the window's status
// line, morvak-iva's summary lines and the certificates, whose totals add up to the same figures.
struct IvaTotals {
    long long lines = 0;       // data rows
    Hundredths base = 0;       // BaseImponible: credit notes (03) taken away, debit notes (02) added
    Hundredths withheld = 0;   // IvaRetenido as the file carries it (computed where absent), likewise
    long long unreadable = 0;  // lines left out of the sums: a figure that cannot be read
};

// Read as the review reads the values: an amount as its correction would leave it (a credit note's
// amount written with a minus sign, without it), IvaRetenido computed from the base, the alícuota and
// a percentage of 75 or 100 where the sheet leaves it empty. A credit note is written with positive
// amounts in the sheet and the file; it lessens what is withheld, so it is subtracted here.
IvaTotals IvaDeclarationTotals(const WithholdingsTable& table);
