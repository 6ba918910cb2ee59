/*
 * Holds the table of concept codes and answers which concept a code belongs to and which rates are
 * usual for it. ConceptOf finds the row and UsualRate picks the code's entry from the row's rate
 * list. IsUsualRate works from a numeric copy of those entries, built once through UsualRate, so
 * the texts are not parsed again at each comparison.
 */
#include "retenciones/ConceptTable.h"

#include <array>
#include <iterator>
#include <vector>

#include "common/LibreriaGeneral.h"
#include "retenciones/Review.h"

namespace {

// Rows must stay in ascending order without gaps, because ConceptOf looks at last alone. Each rate
// must be V, E or a number ParseHundredths reads, since UsualRates uses its result unchecked.
constexpr WithholdingConcept kConcepts[] = {
    {1, 1, "sueldos y salarios", "V"},
    {2, 5, "honorarios profesionales no mercantiles", "3 34 5 E"},
    {6, 9, "honorarios mancomunados", "3 34 5 E"},
    {10, 11, "honorarios a jinetes, veterinarios y entrenadores", "3 34"},
    {12, 13, "honorarios pagados por clínicas o bufetes", "3 34"},
    {14, 17, "comisiones por venta de inmuebles", "3 34 5 5"},
    {18, 21, "otras comisiones", "3 34 5 5"},
    {22, 23, "intereses de capitales en préstamo", "34 E"},
    {24, 24, "intereses a instituciones financieras extranjeras", "4.95"},
    {25, 28, "intereses pagados por personas jurídicas o comunidades", "3 34 5 E"},
    {29, 29, "agencias internacionales", "E"},
    {30, 31, "fletes internacionales", "E"},
    {32, 39, "películas, TV, regalías, asistencia técnica o servicios tecnológicos", "34 E"},
    {40, 40, "primas de seguros", "10"},
    {41, 44, "juegos y apuestas", "34"},
    {45, 48, "loterías e hipódromos", "16"},
    {49, 52, "premios, animales de carrera", "3 34 5 5"},
    {53, 56, "contratistas", "1 34 2 E"},
    {57, 60, "arrendamiento de inmuebles", "3 34 5 E"},
    {61, 64, "arrendamiento de muebles", "3 34 5 5"},
    {65, 68, "tarjetas de crédito", "3 34 5 5"},
    {69, 70, "tarjetas, gasolina", "1"},
    {71, 72, "fletes", "1 3"},
    {73, 78, "seguros, reparaciones, clínicas", "3 5"},
    {79, 82, "fondos de comercio", "3 34 5 5"},
    {83, 85, "publicidad", "3 5 5"},
    {86, 86, "publicidad, emisoras de radio", "3"},
};
static_assert(kConcepts[std::size(kConcepts) - 1].last == kLastConcept);

}  // namespace

// The first row whose last reaches the code wins: 12 passes over the row ending at 11 and stops at
// 12-13. Codes above the table get the last row.
const WithholdingConcept& ConceptOf(int code) {
    for (const WithholdingConcept& c : kConcepts)
        if (code <= c.last) return c;
    return kConcepts[std::size(kConcepts) - 1];
}

std::string_view ConceptName(int code) {
    return code >= 1 && code <= kLastConcept ? ConceptOf(code).name : std::string_view();
}

// The code's place in its range picks the rate, starting over when the list is shorter: 77 is
// place 4 in 73-78, and 4 % 2 = 0 gives "3". Expects a code from 1 to kLastConcept.
std::string_view UsualRate(int code) {
    const WithholdingConcept& c = ConceptOf(code);
    std::vector<std::string_view> rates;
    std::string_view all = c.rates;
    std::string_view one;
    while (!all.empty()) {
        TakeToken(all, " ", one);
        rates.push_back(one);
    }
    return rates[static_cast<std::size_t>(code - c.first) % rates.size()];
}

namespace {

// Usual rates in hundredths, per code, computed once.
struct UsualRates {
    // Indexed by the code itself, so entry 0 goes unused.
    std::array<std::array<Hundredths, 3>, kLastConcept + 1> rates{};  // 0 ends a list
    bool any[kLastConcept + 1] = {};
    UsualRates() {
        for (int code = 1; code <= kLastConcept; ++code) {
            const std::string_view usual = UsualRate(code);
            if (usual == "V") {
                any[code] = true;
            } else if (usual == "E") {
                rates[code] = {1500, 2200, 3400};
            } else {
                rates[code] = {*ParseHundredths(usual), 0, 0};
            }
        }
    }
    // The code indexes the arrays directly, so it must lie within the table. Answering rate 0
    // first keeps it from being compared with the zeros that pad the lists.
    bool IsUsual(int code, Hundredths rate) const {
        if (any[code] || rate == 0) return true;  // payments without withholding are listed with 0
        for (Hundredths r : rates[code])
            if (r == rate) return true;
        return false;
    }
};
const UsualRates& Usual() {
    static const UsualRates usual;
    return usual;
}

}  // namespace

bool IsUsualRate(int code, Hundredths rate) { return Usual().IsUsual(code, rate); }
