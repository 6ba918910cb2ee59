#pragma once

#include <stdexcept>
#include <string>

// An error whose message is Spanish text written for the user. Code that fails throws it; the
// guard around every window handler and the command-line program show the message as it stands.
class UserError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};
