#pragma once

#include <string>
#include <vector>

#include "tabla/WithholdingsTable.h"

// A table's cells as plain strings, so a test compares a whole table with one expectation.
using Rows = std::vector<std::vector<std::string>>;

// Every cell of the table, row by row, over the whole column count.
inline Rows AllCells(const WithholdingsTable& t) {
    Rows rows;
    for (int r = 0; r < t.RowCount(); ++r) {
        rows.emplace_back();
        for (int c = 0; c < t.ColCount(); ++c) rows.back().emplace_back(t.Cell(c, r));
    }
    return rows;
}
