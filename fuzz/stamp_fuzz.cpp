// checkthatav on arbitrary bytes, read as a ZIP archive and as an ARJ one.
#include <cstddef>
#include <cstdint>

#include "core/state.h"
#include "fuzz/fuzz_platform.h"
#include "recognition/stamp.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vorlanx;
  fuzz::FuzzPlatform();
  fuzz::WriteDriveFile("Z.ZIP", data, size);
  current.FullDropFile = "C:\\Z.ZIP";
  for (ArchiveKind kind : {PKZIP2, ARJ}) {
    current.Archiver = kind;
    const std::int16_t stamped = checkthatav("C:\\Z");
    if (stamped != 0 && stamped != 1) __builtin_trap();
  }
  return 0;
}
