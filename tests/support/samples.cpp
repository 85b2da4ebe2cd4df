/*
 * Builds small file images byte by byte and counts what is done to opened files.
 * CountingPlatform::Open wraps each file in a CountedFile, which writes to the platform's own
 * `counts` by reference. The platform must therefore outlive the files it opened.
 */
#include "tests/support/samples.h"

#include <fstream>
#include <sstream>

namespace vorlanx::test {

namespace {

class CountedFile : public ForwardingFile {
 public:
  CountedFile(std::unique_ptr<File> inner, FileCounts& counts)
      : ForwardingFile(std::move(inner)), counts_(counts) {
    ++counts_.open_now;
  }
  ~CountedFile() override { --counts_.open_now; }
  CountedFile(const CountedFile&) = delete;
  CountedFile& operator=(const CountedFile&) = delete;
  std::size_t Read(void* buf, std::size_t n) override {
    ++counts_.reads;
    // Counts the bytes asked for, not those delivered, so a read at the file's end adds its full
    // `n`.
    counts_.requested += n;
    return ForwardingFile::Read(buf, n);
  }

 private:
  FileCounts& counts_;
};

}  // namespace

std::string ReadSample(const std::string& name) {
  std::ifstream in(std::string(VORLANX_TEST_DATA) + "/recognition/" + name, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::string Zip2(unsigned char flag) {
  // The length is given because the literal holds a zero byte. 6 bytes, the flag at offset 6 and
  // 23 zeros make 30.
  std::string z("PK\x03\x04\x14\x00", 6);
  z += static_cast<char>(flag);
  z += std::string(23, '\0');
  return z;
}

std::string ArjStart(unsigned char envelope) {
  std::string a("\x60\xEA", 2);
  a += std::string(22, '\x01');
  // Lands at offset 24, after 2 + 22 bytes; the whole start is 35 bytes long.
  a += static_cast<char>(envelope);
  a += std::string(10, '\0');
  return a;
}

std::string DosExe() {
  // The header's words: MZ, 37 bytes in the last (only) page, 1 page, no
  // relocations, 2 paragraphs of header, 0 paragraphs more, as many as
  // there are, SS:SP 0:100h, no checksum, CS:IP 0:0, the relocation table
  // at 1Ch; then the code.
  const unsigned short words[] = {0x5A4D, 37, 1, 0, 2, 0, 0xFFFF, 0, 0x100, 0, 0, 0, 0x1C, 0};
  std::string exe;
  for (const unsigned short w : words) {
    // Low byte first: 0x5A4D becomes 4D 5A, "MZ".
    exe += static_cast<char>(w & 0xFF);
    exe += static_cast<char>(w >> 8);
  }
  // The 14 words take 28 bytes; 4 zeros fill the 2 paragraphs. With 5 bytes of code that makes the
  // 37 the header names.
  exe += std::string(32 - exe.size(), '\0');
  return exe + std::string("\xB8\x00\x4C\xCD\x21", 5);
}

const std::vector<std::string>& BatchHeaderLines() {
  static const std::vector<std::string> kLines = {
      "MD \\VORLANX", "MD \\VORLANX\\ERROR", "MD \\VORLANX\\VIRUS", "MD \\QUIBTMP", "CD \\QUIBTMP",
  };
  return kLines;
}

std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::unique_ptr<File> CountingPlatform::Open(const std::string& path, const std::string& mode) {
  auto f = TestPlatform::Open(path, mode);
  // A failed open is returned as null and leaves the counts unchanged.
  if (!f) return f;
  ++counts.opens;
  counts.modes.push_back(mode);
  counts.paths.push_back(path);
  return std::make_unique<CountedFile>(std::move(f), counts);
}

}  // namespace vorlanx::test
