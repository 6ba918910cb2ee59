#pragma once

#include <string>

// Who a document names: the withholding agent or the one withheld from.
struct Party {
    std::string name;
    std::string rif;  // plain
    std::string address;
    std::string phone;
};
