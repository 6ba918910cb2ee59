#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/ByteSink.h"

inline constexpr std::size_t kNoReadLimit = static_cast<std::size_t>(-1) - 1;

// Whole-file reading and writing. A write never leaves a half-written file: the bytes go to a
// temporary file in the target's folder, which is flushed to disk and then renamed over the target.
// On any failure the temporary file is removed, the old file stays as it was, and UserError names
// the full path and the system's reason in Spanish. The temporary file has no name until it is
// complete where the system allows it, so even a killed process leaves nothing behind. The system
// calls underneath are in FileSystem.h.
//
// Only what a plain write would replace is replaced: a file without write permission is refused
// ("permiso denegado"; root may write anything), a FIFO or a device is written into in place, a
// path naming an open descriptor (/dev/stdout, /dev/fd/N) is written through it, and a symbolic
// link leads to its file, which is created when the link leads nowhere yet (as cp does).

// Calls produce with a sink into the temporary file, then puts the file in place. An exception from
// produce (a validation error, say) cancels the write the same way and is passed on unchanged.
void WriteFileAtomically(const std::string& path, const std::function<void(ByteSink&)>& produce);
void WriteFileAtomically(const std::string& path, std::string_view bytes);

// The whole file, or nothing when it cannot be opened or read; *error then receives errno's value.
// Reading stops after maxBytes + 1 bytes: more than maxBytes gives nothing, with EFBIG, so that an
// endless input (/dev/zero) ends with a message instead of taking all memory.
std::optional<std::string> ReadWholeFile(const std::string& path, int* error = nullptr,
                                         std::size_t maxBytes = kNoReadLimit);
// The same for an open descriptor (standard input, say), read to its end; the descriptor stays open.
std::optional<std::string> ReadWholeDescriptor(int fd, int* error = nullptr,
                                               std::size_t maxBytes = kNoReadLimit);

// Reads path only if it is a plain file: opening a FIFO or a device never waits, and either gives
// nothing with *error kNotAPlainFile (a folder: EISDIR). For files that must not hang a program.
std::optional<std::string> ReadPlainFile(const std::string& path, int* error = nullptr);
// The error a FIFO or a device gives ReadPlainFile; SystemErrorText says "no es un archivo común".
extern const int kNotAPlainFile;

// The path made absolute against the current folder (not otherwise normalised), as messages show it.
std::string FullPath(const std::string& path);

// A short Spanish description of an errno value, for messages ("no existe la carpeta ...").
std::string SystemErrorText(int error);
