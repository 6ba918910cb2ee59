#pragma once

#include <stdexcept>
#include <string>

// An error whose message is Spanish text written for the user. Code that fails throws it; the
// guard around every window handler and the command-line program show the message as it stands.
class UserError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A mistake in how a command-line program was called: the program exits with status 2 instead of 1.
// (Status 3 is the review's: errors found with --revisar or --estricto.)
class UsageError : public UserError {
  public:
    using UserError::UserError;
};
