#pragma once

#include <exception>
#include <string>

// The one line the user reads when something fails, in Spanish whatever was thrown. Both programs
// show errors through it: the desktop program's error box and the command line's line on standard
// error. A UserError's message stands as written; memory running out, a system error and anything
// else get Spanish words of their own (a system error's English text never reaches the user). The
// line is made safe to show (ShownText of common/TextEncoding.h): a file name's bytes that are not
// UTF-8 appear as \xE1, a line break as \n.
std::string ErrorMessageOf(std::exception_ptr error);
