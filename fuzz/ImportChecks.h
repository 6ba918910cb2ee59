#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The properties the readers' fuzz targets check: any bytes either open into a table or are refused
// with UserError (the program's own message, never empty); nothing else may escape, and nothing may
// reach standard output. Each returns an empty text when the input behaved, or what went wrong.

// The bytes as an .xlsx, .ods, CSV or relation file (ReadWithholdings).
std::string CheckOpenXlsx(const std::uint8_t* data, std::size_t size);
std::string CheckOpenOds(const std::uint8_t* data, std::size_t size);
std::string CheckOpenCsv(const std::uint8_t* data, std::size_t size);
std::string CheckOpenRelation(const std::uint8_t* data, std::size_t size);
// The bytes as the XML of the only sheet of an otherwise plain .xlsx package: the sheet stream
// alone, without the fuzzer having to find its way through a zip archive first.
std::string CheckOpenSheetXml(const std::uint8_t* data, std::size_t size);
