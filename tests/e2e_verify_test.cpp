// Conversions with stand-in archivers that really store files
// (tests/data/e2e/fakearc.c): the new archive holds what the original did,
// read back by extracting it in DOSBox.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e_drive.h"

namespace vorlanx {
namespace {

using namespace e2e;  // the shared drive, fakes and fixture

// An original's files: a subfolder two deep, an empty file, two files of
// one name (and bytes) in two folders, and one larger than a read buffer.
const std::vector<std::pair<std::string, std::string>> kFiles = {
    {"README.TXT", "read me\r\n"},
    {"EMPTY.DAT", ""},
    {"SUB/A.TXT", "twin"},
    {"SUB/DEEP/A.TXT", "twin"},
    {"SUB/DEEP/BIG.BIN", std::string(10000, 'x')},
};

// Sets `drive` up to convert C:\IN\DEMO.ZIP to ARJ with the storing
// stand-ins and no scanner.
void StoringDrive(const DosDrive& drive) {
  drive.Write("VORLANX.CFG", "ARJ ARCHIVE\r\nCONVERT PKZIP2 PKZIP1\r\n");
  drive.Archiver("PKUNZIP");
  drive.Archiver("ARJ");
  drive.Write("IN/DEMO.ZIP", StoredZip(kFiles));
}

// The files the new archive C:\IN\DEMO.ARJ gives back, extracted on the
// host by the stand-in's format (stored ZIP local headers).
std::vector<std::pair<std::string, std::string>> Unpacked(const std::string& archive) {
  std::vector<std::pair<std::string, std::string>> files;
  const auto get = [&](std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) {
      v = (v << 8) | static_cast<unsigned char>(archive[at + static_cast<std::size_t>(i)]);
    }
    return v;
  };
  std::size_t at = 0;
  while (at + 30 <= archive.size() && archive.compare(at, 4, "PK\x03\x04") == 0) {
    const std::uint32_t size = get(at + 18, 4);
    const std::uint32_t name = get(at + 26, 2);
    const std::uint32_t extra = get(at + 28, 2);
    std::string path = archive.substr(at + 30, name);
    std::replace(path.begin(), path.end(), '\\', '/');
    files.emplace_back(path, archive.substr(at + 30 + name + extra, size));
    at += 30 + name + extra + size;
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST_F(EndToEndTest, StoringStandInsCarryEveryFileOver) {
  DosDrive drive(dosbox_, nasm_, timeout_);
  StoringDrive(drive);

  const ProgramResult r = drive.Drop({"--wait", "IN/DEMO.ZIP"});

  EXPECT_EQ(0, r.status) << r.out << r.err;
  EXPECT_FALSE(fs::exists(drive.Host("IN/DEMO.ZIP")));
  auto expected = kFiles;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(expected, Unpacked(drive.Read("IN/DEMO.ARJ")));
}

}  // namespace
}  // namespace vorlanx
