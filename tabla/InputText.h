#pragma once

#include <string>

// Turns the bytes of a file of pasted rows into the program's UTF-8 text, as spreadsheets save them:
// - a UTF-16 byte-order mark (FF FE little-endian, FE FF big-endian): "Unicode text", decoded;
// - a UTF-8 byte-order mark: the mark is dropped and the rest must be valid UTF-8;
// - no mark and valid UTF-8 (plain ASCII included): kept as is, without a copy;
// - anything else: code page 1252, the plain "tab-delimited text" of Windows spreadsheets.
// Malformed input (an odd number of UTF-16 bytes, a lone UTF-16 surrogate, invalid UTF-8 after its
// mark) throws UserError naming the byte offset: no character is guessed or replaced.
std::string DecodeInputText(std::string bytes);
