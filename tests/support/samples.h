// Files and texts several tests build on: the sample archives made by
// Debian's archivers, the start of a ZIP and an ARJ archive, the batch
// header, and a platform that counts what is done to the files it opens.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tests/support/test_platform.h"

namespace vorlanx::test {

// The bytes of tests/data/recognition/<name> ("" when missing).
std::string ReadSample(const std::string& name);

// The start of a ZIP local header made by PKZIP 2 (version 2.0 needed),
// with the given general-purpose flag; 30 bytes, no member data follows.
std::string Zip2(unsigned char flag = 0);

// An ARJ main header's start; `envelope` is the low byte of the security
// envelope's position (0: none).
std::string ArjStart(unsigned char envelope = 0);

// A small .EXE that DOS can load and that ends at once with exit code 0:
// a 32-byte header, then MOV AX,4C00h and INT 21h. The preflight takes a
// program named .EXE only with a header like this one.
std::string DosExe();

// The five lines every drop's batch begins with.
const std::vector<std::string>& BatchHeaderLines();

// The lines of `a` followed by those of `b`.
std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b);

// What was done to the files a CountingPlatform opened.
struct FileCounts {
  int opens = 0;                   // files opened
  int open_now = 0;                // files open at this moment
  int reads = 0;                   // Read calls
  std::size_t requested = 0;       // bytes asked for by all reads
  std::vector<std::string> modes;  // the mode of every open
  std::vector<std::string> paths;  // the path of every open
};

// A TestPlatform whose files count their opens, reads and closes.
class CountingPlatform : public TestPlatform {
 public:
  std::unique_ptr<File> Open(const std::string& path, const std::string& mode) override;
  FileCounts counts;
};

}  // namespace vorlanx::test
