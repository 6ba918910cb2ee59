#pragma once

#include <QStringView>
#include <functional>
#include <string>
#include <string_view>

// The clipboard's plain text as UTF-8, or the empty text when it holds no text. Throws UserError
// when the clipboard cannot be read. The text is returned whole: a NUL byte stays in it (the paste
// keeps it in its cell and the export refuses that cell by name), so nothing is dropped unseen.
// A clipboard with text that is not valid UTF-16 throws UserError (see Utf8Of).
// Tests and benchmarks install a provider; an empty provider gives the system's clipboard back.
std::string ClipboardText();
void SetClipboardTextProvider(std::function<std::string()> provider);

// Puts UTF-8 text on the system's clipboard as plain text, for other programs to paste.
void SetClipboardText(std::string_view text);

// UTF-16 to UTF-8 into a string of exactly the needed size (one allocation, no intermediate copy).
// Half a surrogate pair has no UTF-8: UserError naming its position, rather than a guessed character.
std::string Utf8Of(QStringView text);
