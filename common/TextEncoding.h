#pragma once

#include <optional>
#include <string>
#include <string_view>

// Inside the program every text is UTF-8. These convert at the edges: the settings file keeps the
// single bytes of code page 1252 that the Windows version writes, and plain tab-delimited text from
// spreadsheets arrives in that code page too.

// Appends the UTF-8 form of one code point (which must be a scalar value: not a surrogate, <= 0x10FFFF).
void AppendUtf8(std::string& out, char32_t code_point);

// Decodes the strict UTF-8 sequence at byte `at` (which must be inside bytes) into code_point and
// returns its length, or returns 0 when the bytes there are not valid UTF-8.
std::size_t DecodeUtf8(std::string_view bytes, std::size_t at, char32_t& code_point);

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF, no truncated sequence.
bool IsValidUtf8(std::string_view bytes);

// Every byte has a meaning: the five bytes that code page 1252 leaves unassigned (81, 8D, 8F, 90, 9D)
// become the C1 control of the same value, as Windows converts them, so every byte round-trips.
std::string Cp1252ToUtf8(std::string_view bytes);

// The code page 1252 bytes of a UTF-8 text, or nothing when a character has no byte there (or the
// text is not valid UTF-8). `offending`, when given, receives the first such character (or bytes).
std::optional<std::string> Utf8ToCp1252(std::string_view utf8, std::string* offending = nullptr);
