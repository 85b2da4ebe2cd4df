// A platform without a window, for programs that drive the system directly
// (the tests, the fuzz targets, the benchmarks): drive C: in a fresh
// temporary directory, removed when the platform goes; messages counted;
// the batch is never started.
#pragma once

#include <cstddef>
#include <string>

#include "host/host_platform.h"

namespace vorlanx::test {

// Makes a fresh temporary directory named after `prefix`; aborts when none
// can be made.
std::string MakeTemporaryDirectory(const std::string& prefix);

class HeadlessPlatform : public HostPlatform {
 public:
  explicit HeadlessPlatform(const std::string& prefix);
  ~HeadlessPlatform() override;

  // Host path of a name under drive C: ("F.EXE", "CFG/VORLANX.CFG").
  std::string Host(const std::string& relative) const;

  void ShowMessage(const std::string&, const std::string&, Severity) override { ++message_count; }
  void SetCaption(const std::string&) override {}
  BatchStart StartBatch() override { return {BatchStart::Outcome::kNotStarted, {}}; }
  bool ChecksConversions() override { return checks_conversions; }

  std::size_t message_count = 0;    // messages shown so far
  bool checks_conversions = false;  // [batch] verify: off, so that tests of other lines see
                                    // them alone
};

}  // namespace vorlanx::test
