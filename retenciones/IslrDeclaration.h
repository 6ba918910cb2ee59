#pragma once

#include "retenciones/Review.h"
#include "tabla/Declaration.h"

// The month's ISLR withholdings relation as a declaration: its columns (the relation's elements),
// ReviewRelation and ApplyCorrections, ValidateRelation and WriteRelation, and the month's figures
// from IslrDeclarationTotals, the sustraendo taken.
const Declaration& IslrDeclaration();

// The relation's texts as a declaration's (a month: no fortnight), and back.
DeclarationTexts DeclarationTextsOf(const RelationTexts& texts);
RelationTexts RelationTextsOf(const DeclarationTexts& texts);
