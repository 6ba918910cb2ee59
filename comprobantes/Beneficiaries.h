#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "retenciones/RelationFile.h"
#include "tabla/WithholdingsTable.h"

struct Beneficiary {
    std::string rif;  // plain
    std::string name;
    std::string address;
};

// Every beneficiary whose name the program has been told, kept beside the settings file in
// Morvak_Anexo_Beneficiarios.csv (columns RIF;Nombre;Dirección) so that next month's table needs no
// name column.
class Beneficiaries {
  public:
    // The file's bytes (an empty text is an empty list). Throws UserError naming the file's line when
    // a line lacks its RIF or repeats one.
    static Beneficiaries Parse(std::string_view bytes);
    // The file's bytes: byte-order mark, header, one line per beneficiary in the order first learnt.
    std::string Bytes() const;

    const Beneficiary* Find(std::string_view rif) const;
    const std::vector<Beneficiary>& All() const { return list_; }

    // Remembers a name, and the address when one is given (an empty one keeps the address known).
    // A newer name replaces an older one. Returns whether anything changed. An empty name is ignored.
    bool Learn(std::string_view rif, std::string_view name, std::string_view address);

  private:
    std::vector<Beneficiary> list_;
    std::unordered_map<std::string, std::size_t> index_;
};

struct LearnedFromTable {
    bool changed = false;
    // RIFs that the table itself gives two different names; the last row's name is kept.
    std::vector<std::string> conflicting;
};
// The columns a table names its beneficiaries in: ISLR's by default; an IVA sheet's suppliers are
// RifProveedor and NombreProveedor, without an address column.
struct NameColumns {
    std::string_view rif = "RifRetenido";
    std::string_view name = kNombreRetenido;
    std::string_view address = kDireccionRetenido;
};
inline constexpr NameColumns kSupplierColumns{"RifProveedor", "NombreProveedor", ""};

// Learns the names and addresses of the table's NombreRetenido and DireccionRetenido columns, row by
// row (a later row wins). A table without a NombreRetenido column teaches nothing.
LearnedFromTable LearnFromTable(Beneficiaries& known, const WithholdingsTable& table,
                                const NameColumns& columns = {});

// The RIFs of the table's RifRetenido column (plain, in the order they first appear) that have no
// name known yet.
std::vector<std::string> MissingNames(const Beneficiaries& known, const WithholdingsTable& table,
                                      const NameColumns& columns = {});
