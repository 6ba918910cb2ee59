/*
 * Keeps the known beneficiaries as a list in learning order plus an index from plain RIF to list
 * position. Entries are appended and never removed, so the positions stay right. LearnFromTable
 * first settles on one name and address per RIF of a table and then passes each to Learn;
 * MissingNames afterwards tells which RIFs of a table still lack a name.
 */
#include "comprobantes/Beneficiaries.h"

#include <unordered_set>

#include "common/LibreriaGeneral.h"
#include "common/UserError.h"
#include "comprobantes/SemicolonCsv.h"
#include "fiscal/Rif.h"

namespace {

constexpr std::string_view kWhat = "de beneficiarios";

std::string Trimmed(std::string_view text) {
    TrimBlanks(text);
    return std::string(text);
}

}  // namespace

Beneficiaries Beneficiaries::Parse(std::string_view bytes) {
    Beneficiaries out;
    const auto records = ParseSemicolonCsv(bytes, kWhat);
    for (std::size_t i = 0; i < records.size(); ++i) {
        const auto& r = records[i];
        // Only the first record can be the header. It still counts in the record number, so the
        // first beneficiary after it is reported as registro 2.
        if (i == 0 && !r.empty() && Trimmed(r[0]) == "RIF") continue;  // the header
        const std::string rif = PlainRif(r.empty() ? std::string() : r[0]);
        const std::string where = " (registro " + std::to_string(i + 1) + ")";
        if (rif.empty()) throw UserError("Al archivo de beneficiarios le falta un RIF" + where + ".");
        if (out.index_.count(rif))
            throw UserError("El archivo de beneficiarios repite el RIF " + PrintedRif(rif) + where + ".");
        out.index_.emplace(rif, out.list_.size());
        // Missing fields become empty text, so an entry may have no name; that is why MissingNames
        // tests for an empty name as well as for an unknown RIF.
        out.list_.push_back({rif, r.size() > 1 ? Trimmed(r[1]) : "", r.size() > 2 ? Trimmed(r[2]) : ""});
    }
    return out;
}

std::string Beneficiaries::Bytes() const {
    std::string out(kUtf8Bom);
    out += SemicolonCsvLine({"RIF", "Nombre", "Dirección"});
    for (const Beneficiary& b : list_) out += SemicolonCsvLine({b.rif, b.name, b.address});
    return out;
}

const Beneficiary* Beneficiaries::Find(std::string_view rif) const {
    const auto it = index_.find(PlainRif(rif));
    // The pointer goes into list_, so a Learn that adds a beneficiary can invalidate it.
    return it == index_.end() ? nullptr : &list_[it->second];
}

bool Beneficiaries::Learn(std::string_view rif_text, std::string_view name_text,
                          std::string_view address_text) {
    const std::string rif = PlainRif(rif_text);
    const std::string name = Trimmed(name_text);
    const std::string address = Trimmed(address_text);
    if (rif.empty() || name.empty()) return false;
    const auto it = index_.find(rif);
    if (it == index_.end()) {
        index_.emplace(rif, list_.size());
        list_.push_back({rif, name, address});
        return true;
    }
    Beneficiary& b = list_[it->second];
    bool changed = false;
    if (b.name != name) {
        b.name = name;
        changed = true;
    }
    if (!address.empty() && b.address != address) {
        b.address = address;
        changed = true;
    }
    return changed;
}

LearnedFromTable LearnFromTable(Beneficiaries& known, const WithholdingsTable& table,
                                const NameColumns& columns) {
    LearnedFromTable out;
    const int rif_col = ColumnNamed(table, columns.rif);
    const int name_col = ColumnNamed(table, columns.name);
    const int address_col = columns.address.empty() ? -1 : ColumnNamed(table, columns.address);
    // Without an address column names are still learnt; without the RIF or name column nothing is.
    if (rif_col < 0 || name_col < 0) return out;
    // The table's last name and last address per RIF, learnt once each, so that a table naming a RIF
    // twice neither flips the file back and forth nor counts as a change when read again.
    struct Named {
        std::string name, address;
    };
    std::vector<std::string> order;
    std::unordered_map<std::string, Named> named;
    std::unordered_set<std::string> reported;
    for (int row = 1; row < table.RowCount(); ++row) {
        const std::string rif = PlainRif(table.Cell(rif_col, row));
        const std::string name = Trimmed(table.Cell(name_col, row));
        if (rif.empty() || name.empty()) continue;
        const auto [it, fresh] = named.try_emplace(rif, Named{name, ""});
        if (fresh) order.push_back(rif);
        // Compared with the name kept so far: rows A, B, A end with A and list the RIF once,
        // thanks to reported.
        if (!fresh && it->second.name != name) {
            if (reported.insert(rif).second) out.conflicting.push_back(rif);
            it->second.name = name;
        }
        const std::string address = Trimmed(table.Cell(address_col, row));
        // An empty cell does not erase an address from an earlier row.
        if (!address.empty()) it->second.address = address;
    }
    // Follows first appearance, since walking the unordered map would add new beneficiaries to the
    // file in an arbitrary order.
    for (const std::string& rif : order)
        if (known.Learn(rif, named[rif].name, named[rif].address)) out.changed = true;
    return out;
}

std::vector<std::string> MissingNames(const Beneficiaries& known, const WithholdingsTable& table,
                                      const NameColumns& columns) {
    std::vector<std::string> out;
    const int rif_col = ColumnNamed(table, columns.rif);
    if (rif_col < 0) return out;
    std::unordered_set<std::string> seen;
    for (int row = 1; row < table.RowCount(); ++row) {
        const std::string rif = PlainRif(table.Cell(rif_col, row));
        // insert fails for a RIF already seen, so each is looked up once.
        if (rif.empty() || !seen.insert(rif).second) continue;
        const Beneficiary* b = known.Find(rif);
        if (!b || b->name.empty()) out.push_back(rif);
    }
    return out;
}
