#include "tests/support/test_platform.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace vorlanx::test {

namespace fs = std::filesystem;

TestPlatform::TestPlatform(const std::string& prefix) : HeadlessPlatform(prefix) {}

void TestPlatform::WriteFile(const std::string& relative, const std::string& bytes) const {
  const fs::path p = Host(relative);
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

std::string TestPlatform::ReadFile(const std::string& relative) const {
  std::ifstream in(Host(relative), std::ios::binary);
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
  // A DOS path passes as it is; a host path is turned into its DOS path.
  if (!dropped.empty() && dropped[0] != '/') return {true, dropped, dropped, {}};
  return HostPlatform::DosPathOf(dropped);
}

}  // namespace vorlanx::test
