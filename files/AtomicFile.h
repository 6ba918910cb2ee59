#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/ByteSink.h"

// Whole-file reading and writing. A write never leaves a half-written file: the bytes go to a
// temporary file in the target's folder, which is flushed to disk and then renamed over the target.
// On any failure the temporary file is removed, the old file stays as it was, and UserError names
// the full path and the system's reason in Spanish. The system calls underneath are in FileSystem.h.

// Calls produce with a sink into the temporary file, then puts the file in place. An exception from
// produce (a validation error, say) cancels the write the same way and is passed on unchanged.
void WriteFileAtomically(const std::string& path, const std::function<void(ByteSink&)>& produce);
void WriteFileAtomically(const std::string& path, std::string_view bytes);

// The whole file, or nothing when it cannot be opened or read; *error then receives errno's value.
std::optional<std::string> ReadWholeFile(const std::string& path, int* error = nullptr);
// The same for an open descriptor (standard input, say), read to its end; the descriptor stays open.
std::optional<std::string> ReadWholeDescriptor(int fd, int* error = nullptr);

// The path made absolute against the current folder (not otherwise normalised), as messages show it.
std::string FullPath(const std::string& path);

// A short Spanish description of an errno value, for messages ("no existe la carpeta ...").
std::string SystemErrorText(int error);
