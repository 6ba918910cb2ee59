#pragma once

#include <string>
#include <string_view>

// A blank is any byte of value 32 or less, read unsigned: the control characters and the space.
// Bytes above 127 (no-break space, accented letters in UTF-8) are never blanks.
inline bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

// Strips blanks from both ends of text. The view is narrowed; no byte is copied.
void TrimBlanks(std::string_view& text);
void TrimBlanks(std::string& text);

// Cuts the piece in front of the first whole occurrence of delimiter off the front of text into
// head, and drops that delimiter. Without an occurrence (or with an empty delimiter or text) head
// takes the whole text and text becomes empty. Views advance; nothing is copied.
void TakeToken(std::string_view& text, std::string_view delimiter, std::string_view& head);
void TakeToken(std::string& text, std::string_view delimiter, std::string& head);
