// IdentifyArchive on arbitrary bytes, under names that stop after the line
// tests, that reach the self-extractor stage and that enable the ".SDN" test.
// No text is taken for an archive but by the self-extractor tests.
#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "fuzz/fuzz_platform.h"
#include "recognition/identify.h"

namespace {

// Columns: the path handed to IdentifyArchive, the name of its file under
// drive C:.
struct Name {
  const char* dos;
  const char* drive_file;
};
static const Name kNames[] = {
    {"C:\\F.EXE", "F.EXE"},
    {"C:\\F.COM", "F.COM"},
    {"C:\\F.DAT", "F.DAT"},
    {"C:\\F.SDN", "F.SDN"},
};

bool IsKind(vorlanx::ArchiveKind k) {
  return k == vorlanx::NOT_AN_ARCHIVE ||
         (k >= vorlanx::PKZIP2 && k <= vorlanx::RAR && k != vorlanx::LHASFX);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vorlanx;
  test::HeadlessPlatform& platform = fuzz::FuzzPlatform();
  // One file written per input; the other names are hard links to it.
  static const bool linked = [&platform] {
    fuzz::WriteDriveFile(kNames[0].drive_file, nullptr, 0);
    for (const Name& n : kNames) {
      if (n.drive_file == kNames[0].drive_file) continue;
      std::filesystem::create_hard_link(platform.Host(kNames[0].drive_file),
                                        platform.Host(n.drive_file));
    }
    return true;
  }();
  (void)linked;

  fuzz::WriteDriveFile(kNames[0].drive_file, data, size);
  // The bytes of the first read are all text: a letter, digit, punctuation
  // mark, blank, tab, CR or LF.
  bool text = true;
  for (std::size_t i = 0; i < size && i < 20; ++i) {
    const std::uint8_t b = data[i];
    text = text && ((b >= 0x20 && b <= 0x7E) || b == '\t' || b == '\r' || b == '\n');
  }
  for (const Name& n : kNames) {
    const Identification found = IdentifyArchive(platform, n.dos);
    if (!IsKind(found.kind)) __builtin_trap();
    // The file is there and its reads do not fail: nothing to report, a
    // short file included.
    if (found.problem != Identification::Problem::kNone) __builtin_trap();
    // A file shorter than the first read is no archive.
    if (size < 20 && found.kind != NOT_AN_ARCHIVE) __builtin_trap();
    // Text is no archive, but in an executable, which the self-extractor
    // tests search.
    const bool executable = n.dos[5] == 'E' || n.dos[5] == 'C';
    if (text && !executable && found.kind != NOT_AN_ARCHIVE) __builtin_trap();
    // A ZIP's version is told only for a file that is no archive.
    if (found.zip_version && found.kind != NOT_AN_ARCHIVE) __builtin_trap();
  }
  // Identification shows nothing.
  if (platform.message_count != 0) __builtin_trap();
  return 0;
}
