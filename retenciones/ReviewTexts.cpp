// The review's findings and its status line spelled out in Spanish, with the corrections they offer.
#include <algorithm>
#include <cstdio>

#include "fiscal/Period.h"
#include "retenciones/ConceptTable.h"
#include "retenciones/Review.h"
#include "retenciones/ReviewRules.h"

using namespace review_rules;

namespace {

// UsualRate gives a number as text, or "E" for a concept without a single rate, which is spelled
// out as the three rates of the tariff.
std::string UsualRateText(int code) {
    const std::string_view usual = UsualRate(code);
    if (usual == "E") return "15, 22 o 34 % según la tarifa";
    std::string text(usual);
    return text + " %";
}

std::string Quoted(std::string_view text) { return "«" + std::string(text) + "»"; }

// The text is read only where the wording depends on it: the check digit of a RIF and the
// separators of an amount. A code not listed gives an empty message.
std::string CellMessage(FindingCode code, std::string_view text) {
    switch (code) {
        case FindingCode::kEmptyValue:
            return "Falta el dato: el SENIAT lo exige en cada retención.";
        case FindingCode::kRifFormat:
        case FindingCode::kAgentRifFormat:
            return "El RIF debe ser una letra (V, E, J, P o G) seguida de 9 dígitos, sin guiones, puntos ni "
                   "espacios.";
        case FindingCode::kRifCheckDigit:
        case FindingCode::kAgentRifCheckDigit:
            // The digit is worked out from the text itself, which must already have the shape of a
            // RIF; CheckRif reports a wrong check digit only after that test.
            return "El último dígito del RIF no es el verificador que corresponde (" +
                   std::to_string(RifCheckDigit(text)) + "): revise que esté bien copiado.";
        case FindingCode::kInvoiceFormat:
            return "El número de factura lleva de 1 a 10 letras o dígitos, sin guiones, barras ni espacios "
                   "(0 si no hay factura).";
        case FindingCode::kInvoiceTooLong:
            return "El número de factura pasa de 10 caracteres; el SENIAT solo toma los últimos 10.";
        case FindingCode::kControlFormat:
            return "El número de control es solo su parte numérica, de 1 a 8 dígitos, sin el prefijo de "
                   "serie "
                   "ni separadores (NA si no hay).";
        case FindingCode::kControlLong:
            return "El número de control tiene más de 8 dígitos; el formato admite 8 (algunas tablas, 10): "
                   "verifíquelo.";
        case FindingCode::kDateFormat:
            return "La fecha debe escribirse dd/mm/aaaa, con ceros a la izquierda.";
        case FindingCode::kDateNotReal:
            return "Esa fecha no existe en el calendario.";
        case FindingCode::kConceptFormat:
            return "El código de concepto lleva exactamente 3 dígitos, con sus ceros a la izquierda.";
        case FindingCode::kConceptUnknown:
            return "El código de concepto no está en la tabla del SENIAT (001 a 086).";
        case FindingCode::kAmountFormat:
            // "1.234,56" and "1.234.567" are told about separators; a text such as "-5" or
            // "1.234e2", with no comma and at most one dot, gets the general rule below.
            if (text.find(',') != std::string_view::npos || std::count(text.begin(), text.end(), '.') > 1)
                return "El monto usa coma decimal o separador de miles: el SENIAT lo pide con punto decimal "
                       "y "
                       "sin separador de miles.";
            return "El monto lleva punto decimal y a lo sumo 2 decimales, sin separador de miles, signo ni "
                   "exponente.";
        case FindingCode::kAmountAmbiguous:
            return "No se sabe si el separador marca miles o decimales: escriba el monto sin separador de "
                   "miles y con punto decimal.";
        case FindingCode::kRateFormat:
            return "El porcentaje es un número de 0 a 100 con punto decimal y a lo sumo 2 decimales, sin el "
                   "signo %.";
        case FindingCode::kRateOver100:
            return "El porcentaje no puede pasar de 100.";
        default:
            return {};
    }
}

// What a routine conversion does (FindingText::routine), by the rule broken.
std::string_view RoutineConversion(const FindingText& f) {
    // Reads kind, correction, code and value, so it can only run once Describe has filled them in.
    // A finding that is not an error, or has no correction, is no routine conversion.
    if (f.kind != FindingKind::kError || !f.correction) return {};
    switch (static_cast<FindingCode>(f.code.value)) {
        case FindingCode::kAmountFormat:
            // An amount with both marks, like "1.234,56", goes under the decimal comma;
            // "1.234.567" has none and goes under the separators.
            return f.value.find(',') != std::string::npos ? "montos con coma decimal → punto"
                                                          : "montos con separador de miles → sin separador";
        case FindingCode::kControlFormat:
            return "números de control con prefijo de serie o separadores → solo los dígitos";
        case FindingCode::kRifFormat:
            return "RIF con guiones, puntos, espacios o minúscula → letra y 9 dígitos";
        case FindingCode::kDateFormat:
            return "fechas en otra forma → dd/mm/aaaa";
        case FindingCode::kConceptFormat:
            return "códigos de concepto sin sus ceros → 3 dígitos";
        case FindingCode::kRateFormat:
            return "porcentajes con signo % o coma decimal → punto";
        case FindingCode::kInvoiceFormat:
            return "números de factura con separadores → sin ellos";
        // kInvoiceTooLong ends up without a phrase too: its correction drops leading characters
        // rather than just rewriting the number.
        default:
            return {};
    }
}

}  // namespace

// Turns finding number i into text in three steps: find its code, field and place, read the cell,
// then choose the message and correction by code. The text is built anew on each call and not
// kept. The table must still be the one reviewed, because the stored rows and columns point into
// it; i must be below the sizes of relation_ and cells_ together.
FindingText Review::Describe(const WithholdingsTable& table, std::size_t i) const {
    FindingText out;
    FindingCode code;
    Field field;
    int row, col;
    if (i < relation_.size()) {
        const RelationFinding& f = relation_[i];
        code = f.code;
        field = f.field;
        row = f.row;
        col = f.col;
    } else {
        // One numbering covers both lists, relation_ first: with 2 findings there, i = 5 is
        // cells_[3].
        const CellFinding& f = cells_[i - relation_.size()];
        code = f.code;
        field = f.field;
        row = static_cast<int>(f.Row());
        // A cell finding holds its field, not its column; columns_ says where that field is in
        // this table.
        col = field == Field::kNone ? -1 : columns_[static_cast<int>(field)];
    }
    out.kind = KindOf(code);
    out.code = code;
    // The row goes out counted from 1, with the header as row 1 and 0 for no row; the column stays
    // counted from 0, with -1 for none.
    out.row = row >= 0 ? row + 1 : 0;
    out.col = col;
    // Findings about the whole relation have no column, and Cell must not be asked for column -1.
    // They set column and value themselves below where they have any.
    if (col >= 0) {
        out.column = table.Cell(col, 0);
        out.value = table.Cell(col, row);
    }

    switch (code) {
        case FindingCode::kAgentRifEmpty:
            out.column = kAgentRifColumn;
            out.message =
                "El RIF del agente de retención está vacío: elija la empresa o complete su RIF en la "
                "configuración.";
            break;
        case FindingCode::kAgentRifFormat:
        case FindingCode::kAgentRifCheckDigit:
            out.column = kAgentRifColumn;
            // The agent's RIF is no cell of the table, so the value and the correction both come
            // from the text the review was given.
            out.value = rif_;
            out.message = "RIF del agente: " + CellMessage(code, rif_);
            out.correction = RifCorrection(rif_);
            break;
        case FindingCode::kPeriodFormat: {
            out.column = kPeriodColumn;
            out.value = year_ + month_;
            out.message = "El período debe ser AAAAMM: el año con 4 dígitos y el mes de 01 a 12.";
            // The period is checked again only for its correction: year "2024" with month "3"
            // shows the value "20243" and proposes "202403". A wrong year gets no proposal.
            const PeriodCheck p = CheckPeriod(year_, month_);
            if (p.month_correction) out.correction = year_ + *p.month_correction;
            break;
        }
        case FindingCode::kNoDataRows:
            out.message = "No hay filas de datos: el archivo no tendría ninguna retención.";
            break;
        case FindingCode::kRepeatsNotChecked:
            out.message = "No hubo memoria para buscar filas repetidas; lo demás sí se revisó.";
            break;
        case FindingCode::kUnknownHeader:
            // Here field is the known name that resembles the header, not a field the column
            // already stands for; kNone means that nothing came close.
            if (field != Field::kNone) {
                out.message = "El SENIAT no conoce la columna " + Quoted(out.value) + "; ¿quiso decir " +
                              std::string(FieldName(field)) + "?";
                // Only when the name is not taken already, or the file would get that element twice.
                if (columns_[static_cast<int>(field)] < 0) out.correction = std::string(FieldName(field));
            } else {
                out.message = "El SENIAT no conoce la columna " + Quoted(out.value) +
                              "; las suyas son RifRetenido, NumeroFactura, NumeroControl, FechaOperacion, "
                              "CodigoConcepto, MontoOperacion y PorcentajeRetencion.";
            }
            break;
        case FindingCode::kRepeatedHeader:
            out.message = "La columna " + out.value + " ya está antes; cada retención la lleva una sola vez.";
            break;
        case FindingCode::kOutOfOrder: {
            // The first column to the left that should come after this one.
            std::string later;
            for (int c = 0; c < col; ++c) {
                const std::string_view name = table.Cell(c, 0);
                // Compared exactly, so an unknown header, or one in another case, is passed over.
                const auto known = std::find(kFieldNames.begin(), kFieldNames.end(), name);
                // kFieldNames is in the order of Field, so the position found can be compared with
                // field directly. With MontoOperacion (5) to the left of RifRetenido (0), 5 > 0
                // and the message names MontoOperacion.
                if (known != kFieldNames.end() && known - kFieldNames.begin() > static_cast<int>(field)) {
                    later = name;
                    break;
                }
            }
            out.message = "En el archivo, " + std::string(FieldName(field)) + " va antes de " + later +
                          ": el SENIAT exige el orden RifRetenido, NumeroFactura, NumeroControl, "
                          "FechaOperacion, CodigoConcepto, MontoOperacion, PorcentajeRetencion.";
            // The columns moved, every value with its own: the header they would then have.
            std::string order;
            for (const int c : SchemaColumnOrder(table))
                order += (order.empty() ? "" : ", ") + std::string(table.Cell(c, 0));
            // This correction is the whole header in its new order, joined with commas, and not a
            // replacement for the one cell in value.
            out.correction = std::move(order);
            break;
        }
        case FindingCode::kMissingColumn:
            // There is no cell to read the name from, so the column is named after the field it
            // lacks.
            out.column = FieldName(field);
            out.message = "Falta la columna " + std::string(FieldName(field)) +
                          ": el SENIAT exige ese dato en cada retención.";
            break;
        case FindingCode::kDateOutsidePeriod:
            // The month comes from CheckPeriod and not from month_ as typed, so that a "3" is put
            // into words as "03".
            out.message = "La fecha cae fuera del período declarado (" +
                          PeriodInWords(year_, TwoDigits(CheckPeriod(year_, month_).month)) + ").";
            break;
        case FindingCode::kRateUnusual: {
            const int concept_col = columns_[static_cast<int>(Field::kCodigoConcepto)];
            // RowConcept also accepts a code still waiting for its correction: with "5" in the
            // cell the message speaks of concept 005.
            const int concept_code = RowConcept(table.Cell(concept_col, row));
            char code_text[8];
            // Three digits and the terminating zero fit in the 8 characters, as concept numbers
            // have at most two significant digits.
            std::snprintf(code_text, sizeof code_text, "%03d", concept_code);
            out.message = "El " + std::string(Trimmed(out.value)) + " % no es lo usual para el concepto " +
                          code_text + " (" + ConceptOf(concept_code).name +
                          "): " + UsualRateText(concept_code) + ".";
            break;
        }
        case FindingCode::kDuplicateRow: {
            // The pairs hold a row and the earlier row it repeats, both counted from 0. The search
            // needs them sorted by the first, and the result is used without a test for the end,
            // so each kDuplicateRow finding must have its pair here.
            const auto it =
                std::lower_bound(repeats_.begin(), repeats_.end(), static_cast<std::uint32_t>(row),
                                 [](const std::pair<std::uint32_t, std::uint32_t>& p, std::uint32_t r) {
                                     return p.first < r;
                                 });
            // Counted from 1, like out.row, so that both rows in the finding are numbered alike.
            out.message = "Esta fila repite la fila " + std::to_string(it->second + 1) + ".";
            break;
        }
        default:
            // What is left concerns the text of one cell: the message follows from the code, the
            // correction from the field.
            out.message = CellMessage(code, out.value);
            switch (field) {
                case Field::kRifRetenido:
                    out.correction = RifCorrection(out.value);
                    break;
                case Field::kNumeroFactura:
                    out.correction = InvoiceCorrection(out.value);
                    break;
                case Field::kNumeroControl:
                    // kControlLong means 9 or 10 plain digits: there are no separators to drop,
                    // and ControlCorrection would refuse the length anyway.
                    if (code != FindingCode::kControlLong) out.correction = ControlCorrection(out.value);
                    break;
                case Field::kFechaOperacion:
                    // A date not in the calendar gets nothing from this, since DateCorrection
                    // demands a real day.
                    out.correction = DateCorrection(out.value);
                    break;
                case Field::kCodigoConcepto:
                    out.correction = ConceptCorrection(out.value);
                    break;
                case Field::kMontoOperacion:
                    out.correction = AmountCorrection(out.value);
                    break;
                case Field::kPorcentajeRetencion:
                    // Only the way the rate is written can be put right; one over 100 would need
                    // another value, which the user has to supply.
                    if (code == FindingCode::kRateFormat) out.correction = RateCorrection(out.value);
                    break;
                case Field::kNone:
                    break;
            }
            break;
    }
    // Last, because it reads the finding as completed above.
    out.routine = RoutineConversion(out);
    return out;
}

namespace {

// Only exactly 1 takes the singular, so 0 reads "0 errores".
std::string Counted(long long n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

// The totals come first and the findings last, joined by " · ". The figures are whatever totals_
// holds at the time, so totals replaced later show up only in a line built after that.
std::string Review::StatusLine() const {
    std::string line = Counted(totals_.withholdings, "retención", "retenciones") +
                       " · Monto: " + FormatVenezuelan(totals_.amount) +
                       " · Retención: " + FormatVenezuelan(totals_.withheld);
    if (totals_.unreadable > 0)
        line += " · " + Counted(totals_.unreadable, "fila sin montos legibles", "filas sin montos legibles");
    // A review with nothing to report gets one phrase; otherwise both counts appear, even when one
    // is 0, as in "1 error · 0 avisos".
    if (Count() == 0) return line + " · sin errores ni avisos";
    return line + " · " + Counted(static_cast<long long>(Errors()), "error", "errores") + " · " +
           Counted(static_cast<long long>(Avisos()), "aviso", "avisos");
}
