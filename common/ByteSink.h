#pragma once

#include <string>
#include <string_view>

// Where produced bytes go: a file being written, standard output, or a string in tests. Write either
// takes every byte or throws UserError; there is no partial success to check.
class ByteSink {
  public:
    virtual ~ByteSink() = default;
    virtual void Write(std::string_view bytes) = 0;
};

// Collects everything in memory.
class StringSink : public ByteSink {
  public:
    void Write(std::string_view bytes) override { text.append(bytes); }
    std::string text;
};
