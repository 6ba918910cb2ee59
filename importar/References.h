#pragma once

#include <string_view>

#include "importar/OrcusInterfaces.h"

// Cell addresses in the A1 style of .xlsx ("B12", "$B$12", "A1:C3"), which liborcus asks about for
// shared formulas and tables; the formulas themselves are never computed.
class References : public ss::iface::import_reference_resolver {
  public:
    ss::src_address_t resolve_address(std::string_view address) override {
        ss::src_address_t at{0, 0, 0};
        std::size_t i = 0;
        long col = 0, row = 0;
        if (i < address.size() && address[i] == '$') ++i;
        for (; i < address.size() && address[i] >= 'A' && address[i] <= 'Z'; ++i)
            col = col * 26 + (address[i] - 'A' + 1);
        if (i < address.size() && address[i] == '$') ++i;
        for (; i < address.size() && address[i] >= '0' && address[i] <= '9'; ++i)
            row = row * 10 + (address[i] - '0');
        at.column = static_cast<ss::col_t>(col > 0 ? col - 1 : 0);
        at.row = static_cast<ss::row_t>(row > 0 ? row - 1 : 0);
        return at;
    }
    ss::src_range_t resolve_range(std::string_view range) override {
        const std::size_t colon = range.find(':');
        const ss::src_address_t first = resolve_address(range.substr(0, colon));
        return {first, colon == std::string_view::npos ? first : resolve_address(range.substr(colon + 1))};
    }
};
