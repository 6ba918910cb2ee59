/*
 * Turns the findings of a book's review into what the user reads: a message, the cell it is about,
 * a proposed correction and, for mechanical rewrites, a label shared by findings of the same sort.
 * Describe builds one finding's text on request from the finding, the table and the book's own
 * texts, and changes none of them. Codes whose message needs a number, a name or a row are worded
 * in Describe itself; the rest fall through to TextMessage. The correction is settled first and
 * the label last, because RoutineConversion looks at the finished correction. StatusLine sums up
 * the whole book from the totals and the counts of findings.
 */
#include <string>

#include "common/LibreriaGeneral.h"
#include "fiscal/Period.h"
#include "fiscal/Rif.h"
#include "libros/LibroReader.h"
#include "libros/LibroReview.h"
#include "libros/LibroReviewRules.h"

// What the books' review says to the user, in Spanish.

using namespace libro_rules;

namespace {

// Holds the messages that need nothing but the code; the kind of book matters just for
// kRateMissing. A code that Describe words itself ends in the default and gets an empty text, so a
// new code needs a case in one of the two places or the user sees a blank message.
std::string TextMessage(LibroCode code, BookKind kind) {
    const bool compras = kind == BookKind::kCompras;
    switch (code) {
        case LibroCode::kEmptyValue:
            return "Falta el dato: el libro lo lleva en esta línea.";
        case LibroCode::kRifFormat:
        case LibroCode::kCompanyRifFormat:
            return "El RIF debe ser una letra (V, E, J, P o G) seguida de 9 dígitos, sin guiones, puntos ni "
                   "espacios.";
        case LibroCode::kDateFormat:
            return "La fecha debe escribirse dd/mm/aaaa o aaaa-mm-dd, con ceros a la izquierda.";
        case LibroCode::kDateNotReal:
            return "Esa fecha no existe en el calendario.";
        case LibroCode::kTypeFormat:
            return "El tipo de documento se escribe con dos dígitos: 01 factura, 02 nota de débito, 03 nota "
                   "de "
                   "crédito.";
        case LibroCode::kTypeUnknown:
            return "El tipo de documento es 01 (factura), 02 (nota de débito) o 03 (nota de crédito).";
        case LibroCode::kTransactionFormat:
            return "El tipo de transacción se escribe 01-REG (registro), 02-COMP (complemento) o 03-ANU "
                   "(anulación).";
        case LibroCode::kTransactionUnknown:
            return "El tipo de transacción es 01-REG (registro), 02-COMP (complemento) o 03-ANU (anulación).";
        case LibroCode::kAffectedMissing:
            return "Una nota de débito o de crédito debe indicar la factura que afecta (DocumentoAfectado).";
        case LibroCode::kAffectedOnInvoice:
            return "Una factura no afecta a otro documento. ¿Es una nota de débito o de crédito?";
        case LibroCode::kAmountFormat:
            return "El monto lleva punto decimal y a lo sumo 2 decimales, sin separador de miles ni signo.";
        case LibroCode::kAmountAmbiguous:
            return "No se sabe si el separador marca miles o decimales: escriba el monto sin separador de "
                   "miles y con punto decimal.";
        case LibroCode::kAmountNegative:
            return "Los montos se escriben en positivo, también los de las notas de crédito (tipo 03): el "
                   "libro "
                   "las resta.";
        case LibroCode::kRateFormat:
            return "La alícuota es un número de 0 a 100 con punto decimal y a lo sumo 2 decimales, sin el "
                   "signo "
                   "%.";
        case LibroCode::kRateOver100:
            return "La alícuota no puede pasar de 100.";
        case LibroCode::kRateUnusual:
            return "La alícuota no es una de las vigentes: 16 (general), 8 (reducida) o 31 (general más la "
                   "adicional de bienes suntuarios).";
        // The two books differ here: a purchase base at rate 0 gives no credit, while a sales base
        // at rate 0 is accepted for an export.
        case LibroCode::kRateMissing:
            return compras
                       ? "Una base imponible sin alícuota (o con 0) no da crédito fiscal: lo exento va en "
                         "MontoExento, MontoExonerado, MontoNoSujeto o MontoSinDerecho."
                       : "Una base imponible sin alícuota (o con 0) solo cabe en una exportación: lo exento "
                         "va en MontoExento, MontoExonerado o MontoNoSujeto.";
        case LibroCode::kAnnulledWithAmounts:
            return "Un documento anulado (03-ANU) se registra con todos sus montos en cero.";
        case LibroCode::kNumberFormat:
            return "El número inicial y el final del día llevan solo dígitos.";
        case LibroCode::kNumbersReversed:
            return "El número final del día es menor que el inicial.";
        case LibroCode::kWithheldWithoutCertificate:
            return "Hay IVA retenido sin número de comprobante (NumeroComprobante).";
        case LibroCode::kCertificateFormat:
            return "El número de comprobante tiene 14 dígitos: el año y el mes (AAAAMM) y 8 de la secuencia.";
        case LibroCode::kCertificateOtherMonth:
            return "El comprobante de retención es de otro mes: la retención se descuenta en la declaración "
                   "del "
                   "mes en que se recibe el comprobante, no en esta.";
        default:
            return {};
    }
}

// Just 1 takes the singular, so 0 reads as a plural: "0 avisos".
std::string Counted(long long n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Names the kind of rewrite a correction makes, so that many findings can be treated as one
// conversion. The result is empty unless the finding is an error, still has a correction and
// belongs to a row; row counts from 1 here, so 0 means no row. The views point at string literals
// and stay valid after the call.
std::string_view RoutineConversion(LibroCode code, const FindingText& f) {
    if (f.kind != FindingKind::kError || !f.correction || f.row == 0) return {};
    switch (code) {
        case LibroCode::kAmountFormat:
            // A comma anywhere in the value decides the label, so 1.234,50 counts as a decimal
            // comma even though it has a thousands separator too.
            return f.value.find(',') != std::string::npos ? "montos con coma decimal → punto"
                                                          : "montos con separador de miles → sin separador";
        case LibroCode::kAmountNegative:
            return "montos de notas de crédito con signo → en positivo";
        case LibroCode::kRifFormat:
            return "RIF con guiones, puntos, espacios o minúscula → letra y 9 dígitos";
        case LibroCode::kDateFormat:
            return "fechas en otra forma → dd/mm/aaaa";
        case LibroCode::kTypeFormat:
            return "tipos de documento sin su cero → 2 dígitos";
        case LibroCode::kTransactionFormat:
            return "tipos de transacción abreviados → 01-REG, 02-COMP, 03-ANU";
        case LibroCode::kRateFormat:
            return "alícuotas con signo % o coma decimal → punto";
        default:
            return {};
    }
}

}  // namespace

std::string_view LibroReview::Title() const {
    return texts_.kind == BookKind::kCompras ? "Revisión del Libro de Compras"
                                             : "Revisión del Libro de Ventas";
}

// Fills the text in three steps: the cell the finding points at, then the message and correction
// by code, then the clean-up of the correction and its label. The index must be below the number
// of findings, as it isn't checked, and the table must be the one that was reviewed, since rows
// and columns are looked up in it again.
FindingText LibroReview::Describe(const WithholdingsTable& table, std::size_t i) const {
    const Finding& f = findings_[i];
    const BookKind kind = texts_.kind;
    FindingText out;
    out.kind = KindOf(f.code);
    out.code = f.code;
    // Rows are stored from 0 with the header as row 0, and shown as a spreadsheet numbers them:
    // the first line of data, row 1, is shown as 2. A finding about no row gets 0.
    out.row = f.row == kNoRow ? 0 : static_cast<int>(f.row) + 1;
    out.col = f.col;
    const int row = static_cast<int>(f.row);
    // A negative column means the finding has no cell; column and value then stay empty unless a
    // case below sets them.
    if (f.col >= 0) {
        out.column = table.Cell(f.col, 0);
        out.value = table.Cell(f.col, row);
    }
    // A view into out.value, so a case that assigns out.value must not read this afterwards; the
    // company RIF and period cases use texts_ instead.
    const std::string_view value = out.value;
    const std::string month = texts_.month + "/" + texts_.year;
    switch (f.code) {
        case LibroCode::kCompanyRifEmpty:
            out.column = kAgentRifColumn;
            out.message =
                "El RIF de la empresa está vacío: elija la empresa o complete su RIF en la configuración.";
            break;
        case LibroCode::kCompanyRifFormat:
        // The company's RIF comes from the book's texts and not from a cell, so the case supplies
        // column and value itself. Both codes share the correction; one that equals the present
        // RIF is dropped at the end.
        case LibroCode::kCompanyRifCheckDigit:
            out.column = kAgentRifColumn;
            out.value = texts_.rif;
            out.message =
                "RIF de la empresa: " + (f.code == LibroCode::kCompanyRifFormat
                                             ? TextMessage(f.code, kind)
                                             : "el último dígito no es el verificador que corresponde (" +
                                                   std::to_string(RifCheckDigit(texts_.rif)) + ").");
            out.correction = CorrectedRif(texts_.rif);
            break;
        case LibroCode::kPeriodFormat:
            out.column = kPeriodColumn;
            // Year and month are joined as they were given, so a month written 3 shows as 20263,
            // which lets the user see what was read.
            out.value = texts_.year + texts_.month;
            out.message = "El mes del libro debe ser AAAAMM: el año con 4 dígitos y el mes de 01 a 12.";
            break;
        case LibroCode::kUnknownHeader:
            out.message =
                "La columna " + Quoted(value) + " no es de las que conoce el programa y no va al libro";
            // Here f.column is the column the header resembles, or kNone when nothing came close
            // enough to suggest.
            if (f.column != LibroColumn::kNone) {
                const std::string name(LibroColumnName(kind, f.column));
                out.message += "; ¿quiso decir " + name + "?";
                // The name is offered as a correction just when no other header has it; otherwise
                // renaming would give the sheet the same column twice, so the message asks and
                // nothing more.
                if (ColumnNamed(table, name) < 0) out.correction = name;
            } else {
                out.message += ".";
            }
            break;
        case LibroCode::kOtherBookHeader:
            // The title named first is that of the opposite book, the one the column belongs to.
            out.message =
                "La columna " + Quoted(value) + " es del " +
                std::string(BookTitle(kind == BookKind::kCompras ? BookKind::kVentas : BookKind::kCompras)) +
                ": en el " + std::string(BookTitle(kind)) + " no se usa. ¿Eligió el libro que era?";
            break;
        case LibroCode::kRepeatedHeader:
            out.message = "La columna " + std::string(value) + " ya está antes; esta no va al libro.";
            break;
        case LibroCode::kMissingColumn:
            // The name comes from the finding's column, as there is no header in the sheet to read
            // it from.
            out.column = LibroColumnName(kind, f.column);
            out.message = "Falta la columna " + out.column + ": el " + std::string(BookTitle(kind)) +
                          " la lleva en cada línea.";
            break;
        case LibroCode::kRifCheckDigit:
            // The expected digit is shown but no correction is offered: a mistyped digit earlier
            // in the number fails the check in the same way, and changing the last one would then
            // hide the mistake.
            out.message = "El último dígito del RIF no es el verificador que corresponde (" +
                          std::to_string(RifCheckDigit(value)) + "): revise que esté bien copiado.";
            break;
        case LibroCode::kDateAfterMonth:
            out.message = "La fecha es posterior al mes del libro (" + month + ").";
            break;
        case LibroCode::kDateBeforeMonth:
            out.message =
                "La fecha es anterior al mes del libro (" + month +
                "): cada venta va en el libro del mes en que se hizo; una nota, en el del mes en que se "
                "emite.";
            break;
        case LibroCode::kDateLate:
            // Milder than kDateBeforeMonth: a document of an earlier month may stay if it was
            // received in this one, so the user is told the condition and not that the date is
            // wrong.
            out.message = "El documento es de un mes anterior (" + month +
                          " es el del libro): va aquí solo si se recibió en este mes.";
            break;
        case LibroCode::kTaxMismatch:
            // The finding carries the tax that was worked out, which serves as both message and
            // correction: a base of 1100.00 at 16 gives 176.00.
            out.message = std::string(kind == BookKind::kCompras ? "El crédito fiscal" : "El débito fiscal") +
                          " debe ser la base imponible por la alícuota, al céntimo (" + TwoDecimals(f.value) +
                          ").";
            out.correction = TwoDecimals(f.value);
            break;
        case LibroCode::kTotalMismatch:
            // The computed sum is shown without a correction, since the difference may lie in the
            // total or in one of the figures added up.
            out.message =
                "El monto total no es la suma de las bases, el impuesto y los montos exentos, exonerados, "
                "no sujetos o sin derecho a crédito (" +
                TwoDecimals(f.value) + ").";
            break;
        case LibroCode::kNumbersOverlap:
            out.message =
                "El número inicial no sigue al último del día anterior de la misma máquina o talonario "
                "(fila " +
                std::to_string(f.other + 1) + ").";
            break;
        case LibroCode::kDuplicateLine:
            out.message = "Esta línea repite el documento y la alícuota de la fila " +
                          std::to_string(f.other + 1) + ".";
            break;
        default:
            // The remaining codes take a fixed message, and the inner switch adds a correction
            // where the value itself shows what was meant. Codes without a case there, such as
            // kDateNotReal or kAmountAmbiguous, are left for the user to solve.
            out.message = TextMessage(f.code, kind);
            switch (f.code) {
                case LibroCode::kRifFormat:
                    out.correction = CorrectedRif(value);
                    break;
                case LibroCode::kDateFormat:
                    out.correction = DateCorrection(value);
                    break;
                case LibroCode::kTypeFormat:
                    out.correction = TypeCorrection(value);
                    break;
                case LibroCode::kTransactionFormat:
                    // The value goes to its transaction and back to text, which gives each way of
                    // writing it the one full form.
                    out.correction = std::string(TransactionText(TransactionOf(value)));
                    break;
                case LibroCode::kAmountFormat:
                    out.correction = CorrectedAmount(value);
                    break;
                case LibroCode::kAmountNegative: {
                    // Of a credit note the sign says what the book does anyway; of any other document
                    // it says something is wrong, and nobody can tell what.
                    const int type_col =
                        ColumnNamed(table, LibroColumnName(kind, LibroColumn::kTipoDocumento));
                    std::string_view type = table.Cell(type_col, row);
                    TrimBlanks(type);
                    // The type may need a correction of its own, so one that TypeCorrection turns
                    // into 03 counts as well. An empty optional compares unequal to "03", so a
                    // type that can't be corrected gives no credit note.
                    const bool credit_note = type == "03" || TypeCorrection(type) == "03";
                    if (credit_note)
                        if (const auto v = ReadBookAmount(value, true, std::nullopt))
                            out.correction = TwoDecimals(*v);
                    break;
                }
                case LibroCode::kRateFormat:
                    out.correction = CorrectedPercent(value);
                    break;
                case LibroCode::kCertificateFormat:
                    out.correction = CertificateCorrection(value);
                    break;
                default:
                    break;
            }
            break;
    }
    // A correction equal to the value would change nothing when applied. It has to go before the
    // label is chosen, or the finding would be counted among the routine conversions.
    if (out.correction && *out.correction == out.value) out.correction.reset();
    out.routine = RoutineConversion(f.code, out);
    return out;
}

// Builds the line from the stored totals and counts without reading the table again. The amounts
// leave out lines that couldn't be read, which is why their number is added when there are some.
std::string LibroReview::StatusLine() const {
    const bool compras = texts_.kind == BookKind::kCompras;
    std::string line =
        Counted(totals_.lines, "línea", "líneas") + " · Base imponible: " + FormatVenezuelan(totals_.Base()) +
        (compras ? " · Crédito fiscal: " : " · Débito fiscal: ") + FormatVenezuelan(totals_.Tax()) +
        " · IVA retenido: " + FormatVenezuelan(totals_.withheld);
    if (totals_.unreadable > 0)
        line +=
            " · " + Counted(totals_.unreadable, "línea sin montos legibles", "líneas sin montos legibles");
    // With no findings the line ends here in words; otherwise both counts are written, even when
    // one of them is 0.
    if (Count() == 0) return line + " · sin errores ni avisos";
    return line + " · " + Counted(static_cast<long long>(Errors()), "error", "errores") + " · " +
           Counted(static_cast<long long>(Avisos()), "aviso", "avisos");
}
