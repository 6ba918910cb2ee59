#pragma once

#include "iva/IvaFile.h"
#include "tabla/Declaration.h"

// The fortnight's IVA withholdings as a declaration: its columns, ReviewIva and ApplyIvaCorrections,
// ValidateIvaTable and WriteIvaFile, IvaFileName, and the fortnight's figures from
// IvaDeclarationTotals.
const Declaration& IvaDeclaration();

// The IVA texts as a declaration's (the fortnight in half), and back.
DeclarationTexts DeclarationTextsOf(const IvaTexts& texts);
IvaTexts IvaTextsOf(const DeclarationTexts& texts);
