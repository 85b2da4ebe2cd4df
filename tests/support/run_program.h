// Runs a program of the build as a user would, in a directory of the test's
// own, and collects its exit status and output.
#pragma once

#include <string>
#include <vector>

namespace vorlanx::test {

struct ProgramResult {
  int status;       // exit status, or -1 when it did not exit normally
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs `argv` (argv[0] a path) in `dir` with the environment variables
// `env` ("NAME=value") added to this process's own, standard input empty.
ProgramResult RunProgram(const std::vector<std::string>& argv, const std::string& dir,
                         const std::vector<std::string>& env = {});

// In a child just forked: changes to `dir`, adds `env` and runs `argv`
// (argv[0] a path) in place of the child; exits 126 or 127 when it cannot.
[[noreturn]] void ExecInChild(const std::vector<std::string>& argv, const std::string& dir,
                              const std::vector<std::string>& env);

// The host path of `program` on PATH, "" when there is none.
std::string OnPath(const std::string& program);

}  // namespace vorlanx::test
