#pragma once

#include <cstddef>
#include <functional>
#include <memory>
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

// Many files written as WriteFileAtomically writes each, but flushed to disk a group at a time: for
// a month's certificates, where a flush per file cost ten times their drawing. Each file goes to a
// temporary file beside its target; every `group` files, and in Finish, the files waiting are
// flushed together (several flushes at once, which the system joins into few disk commits), then
// renamed in the order they came. Memory stays that of one file: the waiting files are on disk.
// The outcome is always one that writing the files one by one would give: when a file fails (its
// producer, its write, its flush or its rename), every file added before it is in place and whole,
// and it and the rest are not (their old files stay as they were); the UserError names it, says
// why, and how many were written. A producer's own exception passes on unchanged, once the files
// before it are in place. A signal that asks to stop (InterruptWritesOnSignals) drops the files
// still waiting. After a failure the batch takes no more files.
// A batch is one write to the signal handling from its start to Finish (or its end): no other write may run
// meanwhile. Where temporary files have names (Windows, file systems without unnamed files), a second
// signal, which ends the program at once, removes only the last of those waiting. Targets that are
// not plain files (a FIFO, /dev/stdout) are written into in their turn.
class AtomicFileBatch {
  public:
    explicit AtomicFileBatch(std::size_t group = 64);
    // Without Finish (an exception passing): the files still waiting are dropped.
    ~AtomicFileBatch();
    AtomicFileBatch(const AtomicFileBatch&) = delete;
    AtomicFileBatch& operator=(const AtomicFileBatch&) = delete;

    void Add(const std::string& path, const std::function<void(ByteSink&)>& produce);
    void Add(const std::string& path, std::string_view bytes);
    // Puts the files still waiting in place.
    void Finish();
    // How many files are in place so far.
    std::size_t Written() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
    std::size_t group_;
};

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
