#pragma once

#include <string>
#include <string_view>

// Where produced bytes go: a file being written, standard output, or a string in tests. Write either
// takes every byte or throws UserError; there is no partial success to check.
class ByteSink {
  public:
    virtual ~ByteSink() = default;
    virtual void Write(std::string_view bytes) = 0;
    // Whether everything written is thrown away when the producer fails (a temporary file that never
    // takes the target's place): such a producer may check its input as it writes instead of first.
    virtual bool DiscardsOnFailure() const { return false; }
};

// Collects everything in memory.
class StringSink : public ByteSink {
  public:
    void Write(std::string_view bytes) override { text.append(bytes); }
    std::string text;
};
