#pragma once

#include <string>
#include <string_view>
#include <vector>

// The program's own lists kept beside the settings file (the beneficiaries, the certificates' log):
// fields separated by ';', UTF-8 with a byte-order mark so that a spreadsheet opens them as UTF-8,
// lines ending in CR LF, a field holding ';', '"' or a line end quoted with '"' (a quote doubled).

// The records of such a text, header line included; the byte-order mark is optional, line ends may be
// CR LF or LF, blank lines are skipped. Throws UserError naming `what` and the line when a quoted
// field is not closed or the text is not UTF-8. lines, when given, receives the line each record
// begins on, for messages.
std::vector<std::vector<std::string>> ParseSemicolonCsv(std::string_view text, std::string_view what,
                                                        std::vector<int>* lines = nullptr);

// One record as a line, CR LF included.
std::string SemicolonCsvLine(const std::vector<std::string>& fields);

// The byte-order mark the files begin with.
inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
