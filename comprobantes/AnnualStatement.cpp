/*
 * Builds the yearly statements from monthly withholdings. The months are sorted and checked for
 * repeats, then each withholding is added to its beneficiary's line for that month, concept and
 * rate. A last pass walks the lines in key order to fill the totals and the running sum of tax
 * withheld.
 */
#include "comprobantes/AnnualStatement.h"

#include <algorithm>
#include <map>
#include <tuple>
#include <unordered_map>

#include "common/UserError.h"

std::string AnnualStatement::FileName() const { return "ARCV_" + year + "_" + beneficiary.rif + ".pdf"; }

std::string MonthName(int month) {
    static const char* const kNames[] = {"enero",      "febrero", "marzo",     "abril",
                                         "mayo",       "junio",   "julio",     "agosto",
                                         "septiembre", "octubre", "noviembre", "diciembre"};
    // An out-of-range number comes back as digits, so a message can still name it.
    return month >= 1 && month <= 12 ? kNames[month - 1] : std::to_string(month);
}

std::vector<int> MissingMonths(const std::vector<MonthWithholdings>& months) {
    std::vector<int> out;
    for (int m = 1; m <= 12; ++m)
        if (std::none_of(months.begin(), months.end(),
                         [m](const MonthWithholdings& g) { return g.month == m; }))
            out.push_back(m);
    return out;
}

std::vector<AnnualStatement> BuildAnnualStatements(std::vector<MonthWithholdings> months, const Party& agent,
                                                   const Beneficiaries& known, const std::string& year,
                                                   const std::string& issued) {
    // Sorting puts repeated months side by side for the check below, and makes beneficiaries
    // appear in calendar order whatever order the files came in.
    std::sort(months.begin(), months.end(), [](const auto& a, const auto& b) { return a.month < b.month; });
    for (std::size_t i = 1; i < months.size(); ++i)
        if (months[i].month == months[i - 1].month)
            throw UserError("El mes de " + MonthName(months[i].month) +
                            " está dos veces entre los archivos elegidos.");
    std::vector<AnnualStatement> out;
    std::unordered_map<std::string, std::size_t> of_beneficiary;
    // Per beneficiary: (month, concept, rate) → line, kept in order by the map.
    std::vector<std::map<std::tuple<int, int, Hundredths>, AnnualLine>> lines;
    for (const MonthWithholdings& m : months) {
        for (const Withholding& w : m.withholdings) {
            // out.size() is the position a new beneficiary will take; for a known one emplace
            // changes nothing and it keeps the stored position. out and lines must therefore grow
            // together.
            const auto [it, fresh] = of_beneficiary.emplace(w.beneficiary, out.size());
            if (fresh) {
                AnnualStatement s;
                s.year = year;
                s.issued = issued;
                s.agent = agent;
                s.beneficiary.rif = w.beneficiary;
                if (const Beneficiary* b = known.Find(w.beneficiary)) {
                    s.beneficiary.name = b->name;
                    s.beneficiary.address = b->address;
                }
                out.push_back(std::move(s));
                lines.emplace_back();
            }
            // A new key starts as a zeroed line, so withholdings that share month, concept and
            // rate add up in one.
            AnnualLine& line = lines[it->second][{m.month, w.code, w.rate}];
            line.month = m.month;
            line.code = w.code;
            line.rate = w.rate;
            line.paid += w.base;
            line.base += w.base;
            line.withheld += w.withheld;
        }
    }
    for (std::size_t i = 0; i < out.size(); ++i) {
        AnnualStatement& s = out[i];
        for (auto& [key, line] : lines[i]) {
            s.paid += line.paid;
            s.base += line.base;
            s.withheld += line.withheld;
            // Taken after s.withheld has grown, so it includes this line: 100 in January and 50 in
            // February give 100 and 150.
            line.accumulated = s.withheld;
            s.lines.push_back(line);
        }
    }
    return out;
}
