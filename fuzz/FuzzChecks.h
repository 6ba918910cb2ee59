#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The properties the fuzz targets check, one function per target. Each returns an empty text when
// the input behaved, or a description of what went wrong. The fuzz targets abort on a description;
// the test suite runs the same functions over the kept corpus so that every finding stays fixed.

// Input: three length bytes (RIF, year, month, each taken modulo a small bound), those texts, then
// the pasted text. The paste must agree with a plain reference split, and the export must either
// refuse with a Spanish message (writing nothing) or give bytes that libxml2 parses back to exactly
// the RIF, the period and the table's cells.
std::string CheckRelation(const std::uint8_t* data, std::size_t size);

// Input: a settings file's bytes. Loading agrees with a plain line-by-line reference; saving what was
// loaded succeeds, and loading that again gives the same pages (and saving them the same bytes).
// Code page 1252 conversions round-trip every byte and every text they accept.
std::string CheckSettings(const std::uint8_t* data, std::size_t size);

// Input: the bytes of the command-line program's input file. The decoding keeps every character of
// UTF-16 (either order), UTF-8 (with or without its mark) or code page 1252, refuses only malformed
// marked input with a Spanish message, and its text goes on through the paste and export checks.
std::string CheckInputDecoding(const std::uint8_t* data, std::size_t size);
