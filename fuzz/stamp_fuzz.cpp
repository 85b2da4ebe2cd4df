// HasAuthenticityStamp on arbitrary bytes, read as a ZIP archive and as an
// ARJ one. It must neither crash nor hang, whatever the fields say.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "fuzz/fuzz_platform.h"
#include "recognition/stamp.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vorlanx;
  test::HeadlessPlatform& platform = fuzz::FuzzPlatform();
  fuzz::WriteDriveFile("Z.ZIP", data, size);
  for (ArchiveKind kind : {PKZIP2, ARJ}) {
    const std::unique_ptr<File> archive = platform.Open("C:\\Z.ZIP", "rb");
    if (!archive) __builtin_trap();
    (void)HasAuthenticityStamp(*archive, kind);
  }
  return 0;
}
