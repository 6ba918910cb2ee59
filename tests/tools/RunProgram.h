#pragma once

#include <string>
#include <vector>

// Runs program with args as a user's shell would, standard input read from the file in and standard
// output and error written to the files out and err (paths in UTF-8). Returns the exit status, or
// -1 when the program could not be started or did not exit normally. One source per system.
int RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& in,
               const std::string& out, const std::string& err);
