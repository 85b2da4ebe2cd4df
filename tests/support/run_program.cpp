/*
 * Runs a child process with its output sent to two temporary files, which are read back by name
 * once the child has ended. With files instead of pipes, a child that writes much never waits for
 * a reader. ExecInChild is the part after the fork and does not return.
 */
#include "tests/support/run_program.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace vorlanx::test {

namespace {
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}
}  // namespace

void ExecInChild(const std::vector<std::string>& argv, const std::string& dir,
                 const std::vector<std::string>& env) {
  // The folder changes before execv, so a relative argv[0] is looked up in `dir`.
  if (::chdir(dir.c_str()) != 0) ::_exit(126);
  // putenv keeps the pointer itself, so the strings of `env` must live until execv.
  for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  ::execv(args[0], args.data());
  ::_exit(127);
}

ProgramResult RunProgram(const std::vector<std::string>& argv, const std::string& dir,
                         const std::vector<std::string>& env) {
  char out_name[] = "/tmp/vorlanx-out-XXXXXX";
  char err_name[] = "/tmp/vorlanx-err-XXXXXX";
  const int out_fd = ::mkstemp(out_name);
  const int err_fd = ::mkstemp(err_name);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int in_fd = ::open("/dev/null", O_RDONLY);
    ::dup2(in_fd, 0);
    ::dup2(out_fd, 1);
    ::dup2(err_fd, 2);
    ExecInChild(argv, dir, env);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(out_fd);
  ::close(err_fd);
  // The child must have been waited for by now, or the files could be read half written. Exit code
  // 3 gives 3; death by a signal gives -1.
  ProgramResult r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(out_name), Slurp(err_name)};
  ::unlink(out_name);
  ::unlink(err_name);
  return r;
}

std::string OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    // An empty entry means the current directory: "/bin::/opt" tries /bin, then ".", then /opt.
    const std::string candidate = (dir.empty() ? "." : dir) + "/" + program;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

}  // namespace vorlanx::test
