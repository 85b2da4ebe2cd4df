/*
 * Records messages and batch starts in public fields and answers from others that a test sets
 * beforehand. Files are written and read through host paths made by Host, so a test can prepare
 * and inspect the drive without the platform's own Open.
 */
#include "tests/support/test_platform.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/os.h"

namespace vorlanx::test {

namespace fs = std::filesystem;

TestPlatform::TestPlatform(const std::string& prefix) : HeadlessPlatform(prefix) {}

void TestPlatform::WriteFile(const std::string& relative, const std::string& bytes) const {
  const fs::path p = os::PathOf(Host(relative));
  fs::create_directories(p.parent_path());
  // The temporary stream closes at the end of the statement, so the file can be read at once.
  std::ofstream(p, std::ios::binary) << bytes;
}

std::string TestPlatform::ReadFile(const std::string& relative) const {
  std::ifstream in(os::PathOf(Host(relative)), std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void TestPlatform::ShowMessage(const std::string& title, const std::string& text,
                               Severity severity) {
  messages.push_back({title, text, severity});
}

BatchStart TestPlatform::StartBatch() {
  ++starts;
  return start_result;
}

DroppedPath TestPlatform::DosPathOf(const std::string& dropped) {
  // A DOS path passes as it is; a host path (a full one, with '/' between
  // its parts: "/tmp/x" or on Windows "C:/Temp/x") is turned into its DOS
  // path.
  const bool host = os::IsFullPath(dropped) && dropped.find('/') != std::string::npos;
  // "C:\IN\A.ZIP" has no '/' and comes back unchanged as a success.
  if (!host) return {true, dropped, dropped, {}};
  return HostPlatform::DosPathOf(dropped);
}

bool CaseTwinsCanBeMade(const std::string& dir) {
  const std::string lower = dir + "/.vorlanx-twin-a";
  const std::string upper = dir + "/.vorlanx-twin-A";
  std::ofstream(os::PathOf(lower)) << "a";
  std::ofstream(os::PathOf(upper)) << "A";
  std::ifstream in(os::PathOf(lower));
  // Where case is ignored, the second write replaces the first and this reads 'A'. A folder that
  // cannot be written gives no character, hence false.
  const bool twins = in.get() == 'a';
  // Closed before removal, as Windows may refuse to remove an open file.
  in.close();
  os::RemoveFile(lower);
  os::RemoveFile(upper);
  return twins;
}

}  // namespace vorlanx::test
