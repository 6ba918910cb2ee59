/*
 * Turns the review's compact findings into what the user reads: Describe spells out one finding,
 * and StatusLine sums up the whole review. A finding holds only a code, a position and a few
 * figures, so Describe takes the cell's text from the table again and works out the correction on
 * demand with the iva_rules helpers. That is why the table must be the one reviewed, unchanged
 * since. Messages that need figures or names are built in Describe itself, while the fixed ones
 * come from TextMessage. The routine label is chosen last, because it depends on the finished
 * kind, row, value and correction.
 */
#include <string>

#include "common/LibreriaGeneral.h"
#include "iva/IvaReview.h"
#include "iva/IvaReviewRules.h"

// What the IVA review's findings and totals say to the user, in Spanish.

using namespace iva_rules;

namespace {

// Holds the sentences that need nothing from the finding. A code that Describe does not word
// itself must have a case here, or its message comes out empty.
std::string TextMessage(IvaCode code) {
    switch (code) {
        case IvaCode::kEmptyValue:
            return "Falta el dato: el SENIAT lo exige en cada línea.";
        case IvaCode::kRifFormat:
        case IvaCode::kAgentRifFormat:
            return "El RIF debe ser una letra (V, E, J, P o G) seguida de 9 dígitos, sin guiones, puntos ni "
                   "espacios.";
        case IvaCode::kDateFormat:
            return "La fecha debe escribirse dd/mm/aaaa o aaaa-mm-dd, con ceros a la izquierda.";
        case IvaCode::kDateNotReal:
            return "Esa fecha no existe en el calendario.";
        case IvaCode::kTypeFormat:
            return "El tipo de documento se escribe con dos dígitos: 01 factura, 02 nota de débito, 03 nota "
                   "de "
                   "crédito.";
        case IvaCode::kTypeUnknown:
            return "El tipo de documento es 01 (factura), 02 (nota de débito) o 03 (nota de crédito).";
        case IvaCode::kAffectedMissing:
            return "Una nota de débito o de crédito debe indicar la factura que afecta (DocumentoAfectado).";
        case IvaCode::kAffectedOnInvoice:
            return "Una factura no afecta a otro documento: el SENIAT espera 0. ¿Es una nota de débito o de "
                   "crédito?";
        case IvaCode::kTextForm:
            return "El texto lleva caracteres que el archivo no admite (acentos, ñ, tabuladores, saltos de "
                   "línea o espacios al borde).";
        case IvaCode::kTextTooLong:
            return "El texto pasa de 20 caracteres, lo más que admite el SENIAT.";
        case IvaCode::kControlFormat:
            return "El número de control lleva solo letras, dígitos y guiones (00-012345).";
        case IvaCode::kAmountFormat:
            return "El monto lleva punto decimal y a lo sumo 2 decimales, sin separador de miles ni signo.";
        case IvaCode::kAmountAmbiguous:
            return "No se sabe si el separador marca miles o decimales: escriba el monto sin separador de "
                   "miles y con punto decimal.";
        case IvaCode::kAmountNegative:
            return "El SENIAT recibe los montos en positivo, también los de las notas de crédito (tipo 03).";
        case IvaCode::kRateFormat:
            return "El porcentaje es un número de 0 a 100 con punto decimal y a lo sumo 2 decimales, sin el "
                   "signo %.";
        case IvaCode::kRateOver100:
            return "El porcentaje no puede pasar de 100.";
        case IvaCode::kRateUnusual:
            return "La alícuota no es una de las vigentes: 16 (general), 8 (reducida) o 31 (general más la "
                   "adicional de bienes suntuarios).";
        case IvaCode::kPercentNotAllowed:
            return "El porcentaje de retención del IVA es 75 o, en los casos que la norma señala, 100.";
        case IvaCode::kCertificateFormat:
            return "El número de comprobante tiene 14 dígitos: el año y el mes (AAAAMM) y 8 de la secuencia.";
        case IvaCode::kCertificatePeriod:
            return "El número de comprobante no empieza por el período declarado.";
        default:
            return {};
    }
}

// Only 1 takes the singular, so zero reads as "0 errores".
std::string Counted(long long n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// What a routine conversion does (FindingText::routine), by the rule broken.
std::string_view RoutineConversion(IvaCode code, const FindingText& f) {
    // A label is given only to errors that have a correction and sit in the table; row is counted
    // from 1 here, and 0 means the declaration's own texts. Avisos never get one.
    if (f.kind != FindingKind::kError || !f.correction || f.row == 0) return {};
    switch (code) {
        case IvaCode::kAmountFormat:
            // The original value decides, and a comma anywhere is enough: "1.234,56" goes under
            // the decimal comma although it has a thousands separator too, while "1.234.567" goes
            // under the separators.
            return f.value.find(',') != std::string::npos ? "montos con coma decimal → punto"
                                                          : "montos con separador de miles → sin separador";
        case IvaCode::kAmountNegative:
            return "montos de notas de crédito con signo → en positivo";
        case IvaCode::kRifFormat:
            return "RIF con guiones, puntos, espacios o minúscula → letra y 9 dígitos";
        case IvaCode::kDateFormat:
            return "fechas en otra forma → aaaa-mm-dd";
        case IvaCode::kTypeFormat:
            return "tipos de documento sin su cero → 2 dígitos";
        case IvaCode::kControlFormat:
            return "números de control con espacios → sin ellos";
        case IvaCode::kTextForm:
            return "textos con acentos, ñ o espacios al borde → sin ellos";
        case IvaCode::kRateFormat:
            return "porcentajes con signo % o coma decimal → punto";
        case IvaCode::kCertificateFormat:
            return "números de comprobante con separadores → solo los dígitos";
        // Corrections that change more than the way a value is written, such as the recomputed
        // amount of kWithheldMismatch, end here and carry no label.
        default:
            return {};
    }
}

}  // namespace

// Fills the common fields first, then the message and correction by code, and finally drops an
// idle correction and picks the label. The index i is not checked, so it must be below Count().
FindingText IvaReview::Describe(const WithholdingsTable& table, std::size_t i) const {
    const Finding& f = findings_[i];
    FindingText out;
    out.kind = KindOf(f.code);
    // Rows are shown counting from 1, so the header (row 0) becomes 1 and the first data row 2.
    // The value 0 is left free for findings about the texts.
    out.row = f.row == kNoRow ? 0 : static_cast<int>(f.row) + 1;
    out.col = f.col;
    // For kNoRow this cast gives -1, so row may index the table only when the finding belongs to a
    // table row.
    const int row = static_cast<int>(f.row);
    if (f.col >= 0) {
        out.column = table.Cell(f.col, 0);
        out.value = table.Cell(f.col, row);
    }
    // This is a view into out.value, so a case that assigns out.value must not read value
    // afterwards; those cases use texts_ instead.
    const std::string_view value = out.value;
    switch (f.code) {
        case IvaCode::kAgentRifEmpty:
            out.column = kAgentRifColumn;
            out.message =
                "El RIF del agente de retención está vacío: elija la empresa o complete su RIF en la "
                "configuración.";
            break;
        case IvaCode::kAgentRifFormat:
        case IvaCode::kAgentRifCheckDigit:
            out.column = kAgentRifColumn;
            out.value = texts_.rif;
            out.message =
                "RIF del agente: " + (f.code == IvaCode::kAgentRifFormat
                                          ? TextMessage(f.code)
                                          : "el último dígito no es el verificador que corresponde (" +
                                                std::to_string(RifCheckDigit(texts_.rif)) + ").");
            // Tried for both codes; if the result equals the RIF as it stands, the test near the
            // end removes it.
            out.correction = CorrectedRif(texts_.rif);
            break;
        case IvaCode::kPeriodFormat:
            out.column = kPeriodColumn;
            out.value = texts_.year + texts_.month;
            out.message = "El período debe ser AAAAMM: el año con 4 dígitos y el mes de 01 a 12.";
            // Only a missing zero is repaired: year "2024" with month "3" shows as "20243" and is
            // corrected to "202403". Without a fortnight_ no correction is offered.
            if (fortnight_ && texts_.month.size() == 1) out.correction = texts_.year + "0" + texts_.month;
            break;
        case IvaCode::kUnknownHeader:
            out.message =
                "La columna " + Quoted(value) + " no es de las que conoce el programa y no va al archivo";
            // Here f.column is the known column the header seems to mean. The name is always
            // suggested in the message, but it becomes a correction only if the table lacks that
            // column, since renaming would otherwise create a repeated header.
            if (f.column != IvaColumn::kNone) {
                out.message += "; ¿quiso decir " + std::string(IvaColumnName(f.column)) + "?";
                if (!columns_.Has(f.column)) out.correction = std::string(IvaColumnName(f.column));
            } else {
                out.message += ".";
            }
            break;
        case IvaCode::kRepeatedHeader:
            out.message = "La columna " + std::string(value) + " ya está antes; esta no va al archivo.";
            break;
        case IvaCode::kMissingColumn:
            // There is no header cell to read for an absent column, so the name comes from the
            // column list.
            out.column = IvaColumnName(f.column);
            out.message =
                "Falta la columna " + out.column + ": el archivo del SENIAT la necesita en cada línea.";
            break;
        case IvaCode::kRifCheckDigit:
            out.message = "El último dígito del RIF no es el verificador que corresponde (" +
                          std::to_string(RifCheckDigit(value)) + "): revise que esté bien copiado.";
            break;
        // Reads fortnight_ without testing it, so this finding may be recorded only when the
        // period could be read.
        case IvaCode::kDateAfterFortnight:
            out.message = "La fecha es posterior al fin de la quincena declarada (" +
                          std::to_string(fortnight_->LastDay()) + "/" + texts_.month + "/" + texts_.year +
                          ").";
            break;
        // f.value is the expected amount in hundredths: a base of 1234.56 at 16 % with 75 %
        // withheld gives 148.1472, kept as 14815 and written as 148.15. The same figure serves as
        // the correction.
        case IvaCode::kWithheldMismatch:
            out.message =
                "El monto del IVA retenido debe ser igual a la base imponible por la alícuota por el "
                "porcentaje de retención (" +
                TwoDecimals(f.value) + ").";
            out.correction = TwoDecimals(f.value);
            break;
        // Shows the expected sum but offers no correction, so applying the corrections leaves the
        // total as it is.
        case IvaCode::kTotalMismatch:
            out.message = "El monto total no es la base más el IVA más lo exento (" + TwoDecimals(f.value) +
                          "): revíselo.";
            break;
        // f.other counts table rows from 0 with the header included, so adding 1 gives the same
        // numbering as out.row.
        case IvaCode::kCertificateShared:
            out.message = "El mismo número de comprobante está en la fila " + std::to_string(f.other + 1) +
                          ", de otro proveedor: cada comprobante es de un solo proveedor.";
            break;
        case IvaCode::kDuplicateLine:
            out.message = "Esta línea repite el documento y la alícuota de la fila " +
                          std::to_string(f.other + 1) + ".";
            break;
        default:
            // The codes from here on have a fixed message. Those without a case in the inner
            // switch, such as kAmountAmbiguous or kDateNotReal, get no correction, and the user
            // must write the value.
            out.message = TextMessage(f.code);
            switch (f.code) {
                case IvaCode::kRifFormat:
                    out.correction = CorrectedRif(value);
                    break;
                case IvaCode::kDateFormat:
                    out.correction = DateCorrection(value);
                    break;
                case IvaCode::kTypeFormat:
                    out.correction = TypeCorrection(value);
                    break;
                case IvaCode::kTextForm:
                case IvaCode::kControlFormat: {
                    std::string fixed = FieldText(value);
                    // FieldText may leave spaces inside the text, and a control number admits
                    // none: "00 - 012345" becomes "00-012345". Other texts keep their inner
                    // spaces.
                    if (f.code == IvaCode::kControlFormat) std::erase(fixed, ' ');
                    // The repaired text must itself pass the rules: not empty, within 20
                    // characters and, in the NumeroControl column, made only of letters, digits
                    // and hyphens. That last test goes by column, so it also holds for a kTextForm
                    // finding there. A text that is still too long gets no correction rather than
                    // being cut.
                    if (!fixed.empty() && fixed.size() <= kLongestText &&
                        (f.column != IvaColumn::kNumeroControl || IsControlText(fixed)))
                        out.correction = fixed;
                    break;
                }
                case IvaCode::kAmountFormat:
                    out.correction = CorrectedAmount(value);
                    break;
                // RowType reads the type as it will be once corrected, so a row whose type is
                // written "3" already counts as a credit note.
                case IvaCode::kAmountNegative:
                    // SENIAT's own sample writes credit notes positive; of other documents the sign
                    // says something is wrong, and nobody can tell what.
                    if (RowType(table.Cell(columns_[IvaColumn::kTipoDocumento], row)) == 3)
                        out.correction = WithoutSign(value);
                    break;
                case IvaCode::kRateFormat:
                    out.correction = CorrectedPercent(value);
                    break;
                case IvaCode::kCertificateFormat:
                    out.correction = CertificateCorrection(value);
                    break;
                default:
                    break;
            }
            break;
    }
    // A correction equal to the present value would change nothing. It must be cleared before
    // RoutineConversion, which would otherwise label the finding as a conversion.
    if (out.correction && *out.correction == out.value) out.correction.reset();
    out.routine = RoutineConversion(f.code, out);
    return out;
}

// Builds the line from the stored totals and counts, without reading the table again. The part
// about unreadable lines appears only when there are some, and tells the user that the sums leave
// those lines out.
std::string IvaReview::StatusLine() const {
    std::string line = Counted(totals_.lines, "línea", "líneas") +
                       " · Base imponible: " + FormatVenezuelan(totals_.base) +
                       " · IVA retenido: " + FormatVenezuelan(totals_.withheld);
    if (totals_.unreadable > 0)
        line +=
            " · " + Counted(totals_.unreadable, "línea sin montos legibles", "líneas sin montos legibles");
    // With at least one finding both counts are shown, even when one is zero: "0 errores · 2
    // avisos".
    if (Count() == 0) return line + " · sin errores ni avisos";
    return line + " · " + Counted(static_cast<long long>(Errors()), "error", "errores") + " · " +
           Counted(static_cast<long long>(Avisos()), "aviso", "avisos");
}
