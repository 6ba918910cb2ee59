#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// How a spreadsheet's typed cell becomes the table's text.

// A number as a plain decimal with a point: no exponent, no thousands separator, at most 15
// significant digits (so 1234.4999999999998 reads 1234.5), no trailing zeros, "0" for zero.
std::string NumberText(double value);

// dd/mm/aaaa.
std::string DateText(int year, int month, int day);

// The date of a spreadsheet's day number counted from its origin date (day 0), time of day ignored.
std::string SerialDateText(double serial, int origin_year, int origin_month, int origin_day);

// What a number format code says about how its numbers read.
struct NumberFormatKind {
    bool date = false;  // shows a day or a year: the number is a date
    int zero_pad = 0;   // a code of zeros only ("000"): whole numbers padded to that many digits
};
NumberFormatKind KindOfFormatCode(std::string_view code);
// The built-in formats of .xlsx that are dates (ids 14 to 17 and 22).
bool IsBuiltInDateFormat(std::size_t id);

// "A1" style name of a cell, for messages: column 0 is A, row 0 is 1.
std::string CellName(long row, long col);

// A text of an .xlsx file with its _xHHHH_ escapes decoded: "_x000D_" is a carriage return, and
// "_x005F_" the underscore that keeps a literal "_x0031_" from being read as one.
std::string DecodeXmlEscapes(std::string_view text);

// Characters of a UTF-8 text.
std::size_t CharCount(std::string_view text);

// At most the first few dozen characters of a text, with "…" when there was more: a long cell quoted
// in a message.
std::string Excerpt(std::string_view text);

// The message for a cell (or a CSV line: place says which) longer than a spreadsheet's cell holds.
std::string TooLongCellMessage(const std::string& place, const std::string& file, std::string_view text);
