/*
 * Supplies the example sheet of each book and the page that explains its columns. The sheets are
 * constants with TAB between cells and a header as first row, in the form a spreadsheet pastes.
 * LibroSampleText picks the explanation for the kind of book, adds the closing notes both books
 * share and appends the same sheet that LibroSampleSheet returns, so page and example can't drift
 * apart. The explanation is separate prose, though, and has to be kept in step with the columns by
 * hand.
 */
#include "libros/LibroSample.h"

namespace {

// Each row has 18 cells, empty ones included: a TAB too few or too many would move the later cells
// under the wrong headers. The rows show an invoice, one document with two rates, a credit note
// and an import without RIF or control number. Both lines of B-77 repeat the total of 1640.00,
// which is 48.00 exempt + 1000.00 + 160.00 + 400.00 + 32.00. The credit note NC-5 is written in
// positive amounts and names A-1001 as the invoice it affects.
constexpr std::string_view kComprasSheet =
    "FechaDocumento\tTipoDocumento\tTipoTransaccion\tRifProveedor\tNombreProveedor\tNumeroDocumento\tNumeroCo"
    "ntrol\tDocumentoAfectado\tNumeroPlanilla\tFechaPlanilla\tMontoTotal\tMontoExento\tBaseImponible\tAlicuot"
    "a\tCreditoFiscal\tIvaRetenido\tNumeroComprobante\tFechaComprobante\n"
    "03/11/2026\t01\t01-REG\tV114702834\tFerretería "
    "Núñez\tA-1001\t00-012345\t\t\t\t1276.00\t\t1100.00\t16\t176.00\t132.00\t20261100000001\t16/11/2026\n"
    "05/11/2026\t01\t01-REG\tJ401234569\tDistribuidora "
    "Alfa\tB-77\t00-000077\t\t\t\t1640.00\t48.00\t1000.00\t16\t160.00\t120.00\t20261100000002\t16/11/2026\n"
    "05/11/2026\t01\t01-REG\tJ401234569\tDistribuidora "
    "Alfa\tB-77\t00-000077\t\t\t\t1640.00\t48.00\t400.00\t8\t32.00\t24.00\t20261100000002\t16/11/2026\n"
    "20/11/2026\t03\t01-REG\tV114702834\tFerretería "
    "Núñez\tNC-5\t00-012400\tA-1001\t\t\t116.00\t\t100.00\t16\t16.00\t12.00\t20261100000004\t01/12/2026\n"
    "25/11/2026\t01\t01-REG\t\tGlobal Tools "
    "Inc.\tINV-88\t\t\tC-2026-1234\t24/11/2026\t5800.00\t\t5000.00\t16\t800.00\t\t\t\n";

// Each row has 21 cells. In order they show an invoice with tax withheld, a credit note against
// it, an annulled document with zero amounts, a day's sales to final consumers numbered 101 to
// 150, and an export at rate 0 whose total equals its base. Any change to an amount has to keep
// the sums: 10000.00 + 1600.00 makes the 11600.00 of the first row, and 2500.00 + 400.00 the
// 2900.00 of the daily one.
constexpr std::string_view kVentasSheet =
    "FechaDocumento\tTipoDocumento\tTipoTransaccion\tRifCliente\tNombreCliente\tNumeroDocumento\tNumeroContro"
    "l\tDocumentoAfectado\tNumeroInicial\tNumeroFinal\tRegistroMaquina\tValorFOB\tNumeroDeclaracionExportacio"
    "n\tMontoTotal\tMontoExento\tBaseImponible\tAlicuota\tDebitoFiscal\tIvaRetenido\tNumeroComprobante\tFecha"
    "Comprobante\n"
    "02/11/2026\t01\t01-REG\tJ405551119\tComercial "
    "Uno\t0001\t00-0001\t\t\t\t\t\t\t11600.00\t\t10000.00\t16\t1600.00\t1200.00\t20261100000123\t05/11/2026\n"
    "05/11/2026\t03\t01-REG\tJ405551119\tComercial "
    "Uno\t0004\t00-0004\t0001\t\t\t\t\t\t1160.00\t\t1000.00\t16\t160.00\t\t\t\n"
    "07/11/2026\t01\t03-ANU\t\t\t0006\t00-0006\t\t\t\t\t\t\t0\t\t0\t\t\t\t\t\n"
    "10/11/2026\t01\t01-REG\t\tVentas a no "
    "contribuyentes\t\t\t\t101\t150\tZ1A2B3C4\t\t\t2900.00\t\t2500.00\t16\t400.00\t\t\t\n"
    "20/11/2026\t01\t01-REG\t\tBuyer "
    "Corp\t0007\t00-0007\t\t\t\t\t8000.00\tDUA-55\t8000.00\t\t8000.00\t0\t0\t\t\t\n";

}  // namespace

// The view points at a constant, so it stays valid for the whole run and needs no copy.
std::string_view LibroSampleSheet(BookKind kind) {
    return kind == BookKind::kCompras ? kComprasSheet : kVentasSheet;
}

// Builds a new string on each call, in the order explanation, shared notes, sheet. The sheet comes
// last because its rows run to the end of the text, with no mark to close them.
std::string LibroSampleText(BookKind kind) {
    std::string text;
    if (kind == BookKind::kCompras) {
        // The purchases page covers what the sales book lacks: the customs form of an import and
        // amounts without right to credit.
        text =
            "Lo que lleva el Libro de Compras del mes: una línea por factura, nota de débito o de crédito\n"
            "recibida, en orden de fecha, también las compras no gravadas. No hay un formato oficial de "
            "archivo:\n"
            "el libro se lleva en hoja de cálculo y en papel o PDF, y se muestra cuando el SENIAT lo pide.\n"
            "\n"
            "La primera fila de la hoja nombra las columnas, en cualquier orden:\n"
            "- FechaDocumento: dd/mm/aaaa o aaaa-mm-dd, del mes del libro (una compra de un mes anterior va\n"
            "  si se recibió en este; se avisa).\n"
            "- TipoDocumento: 01 factura, 02 nota de débito, 03 nota de crédito.\n"
            "- TipoTransaccion (puede faltar): 01-REG registro, 02-COMP complemento, 03-ANU anulación "
            "(montos\n"
            "  en cero).\n"
            "- RifProveedor: una letra (V, E, J, P o G) y 9 dígitos; NombreProveedor: nombre o razón "
            "social.\n"
            "- NumeroDocumento y NumeroControl: los de la factura o la nota.\n"
            "- DocumentoAfectado: la factura que afecta una nota de débito o de crédito.\n"
            "- NumeroPlanilla y FechaPlanilla: la declaración de aduanas de una importación, que no pide "
            "RIF\n"
            "  ni número de control. Las importaciones van aparte de las compras nacionales.\n"
            "- MontoTotal: base + impuesto + exento + exonerado + no sujeto + sin derecho.\n"
            "- MontoExento, MontoExonerado, MontoNoSujeto, MontoSinDerecho (pueden faltar; vacío es 0).\n"
            "- BaseImponible y Alicuota: 16 (general), 8 (reducida) o 31 (general más la adicional); sin\n"
            "  alícuota solo si la base es 0.\n"
            "- CreditoFiscal (puede faltar): base × alícuota, al céntimo; si falta, se calcula.\n"
            "- IvaRetenido, NumeroComprobante, FechaComprobante (pueden faltar): la retención hecha al\n"
            "  proveedor; «Agregar retenciones de IVA…» las toma de los TXT de las dos quincenas.\n";
    } else {
        // The sales page has its own columns for the daily range of numbers, the fiscal machine
        // and the export's FOB value and declaration, and leaves out MontoSinDerecho, so its sum
        // for MontoTotal is one term shorter.
        text =
            "Lo que lleva el Libro de Ventas del mes: una línea por factura, nota de débito o de crédito\n"
            "emitida a un contribuyente; una línea por día y por máquina fiscal o talonario para las ventas "
            "a\n"
            "no contribuyentes (también el reporte Z sin ventas); las exportaciones. No hay un formato\n"
            "oficial de archivo: el libro se lleva en hoja de cálculo y en papel o PDF.\n"
            "\n"
            "La primera fila de la hoja nombra las columnas, en cualquier orden:\n"
            "- FechaDocumento: dd/mm/aaaa o aaaa-mm-dd, del mes del libro.\n"
            "- TipoDocumento: 01 factura, 02 nota de débito, 03 nota de crédito.\n"
            "- TipoTransaccion (puede faltar): 01-REG registro, 02-COMP complemento, 03-ANU anulación "
            "(montos\n"
            "  en cero).\n"
            "- RifCliente: una letra (V, E, J, P o G) y 9 dígitos; NombreCliente: nombre o razón social.\n"
            "- NumeroDocumento y NumeroControl: los de la factura o la nota.\n"
            "- DocumentoAfectado: la factura que afecta una nota de débito o de crédito.\n"
            "- NumeroInicial, NumeroFinal y RegistroMaquina: la línea del día a no contribuyentes, con el\n"
            "  primer y el último número emitidos y el registro de la máquina fiscal; no pide RIF ni "
            "número.\n"
            "- ValorFOB y NumeroDeclaracionExportacion: una exportación, con alícuota 0.\n"
            "- MontoTotal: base + impuesto + exento + exonerado + no sujeto.\n"
            "- MontoExento, MontoExonerado, MontoNoSujeto (pueden faltar; vacío es 0).\n"
            "- BaseImponible y Alicuota: 16 (general), 8 (reducida) o 31 (general más la adicional).\n"
            "- DebitoFiscal (puede faltar): base × alícuota, al céntimo; si falta, se calcula.\n"
            "- IvaRetenido, NumeroComprobante, FechaComprobante (pueden faltar): lo que retuvo el cliente, "
            "con\n"
            "  su comprobante; se descuenta en el mes en que se recibe el comprobante.\n";
    }
    // These rules hold for both books. The first is the one B-77 illustrates in the purchases
    // sheet: one row per rate, 16 and 8, under the same document and total.
    text +=
        "Un documento con varias alícuotas lleva una fila por alícuota, cada una con el mismo total. Los\n"
        "montos van en positivo, con punto decimal; las notas de crédito restan.\n"
        "\n"
        "Ejemplo de hoja:\n";
    text += LibroSampleSheet(kind);
    return text;
}
