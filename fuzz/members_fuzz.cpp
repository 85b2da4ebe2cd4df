// ListMembers on arbitrary bytes, read as a ZIP archive and as an ARJ one.
// It must neither crash nor hang, and every list it gives stays within its
// bounds and is written as a members file.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/members_file.h"
#include "fuzz/fuzz_platform.h"
#include "recognition/members.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vorlanx;
  test::HeadlessPlatform& platform = fuzz::FuzzPlatform();
  fuzz::WriteDriveFile("Z.ZIP", data, size);
  for (ArchiveKind kind : {PKZIP2, ARJ}) {
    const std::unique_ptr<File> archive = platform.Open("C:\\Z.ZIP", "rb");
    if (!archive) __builtin_trap();
    const auto members = ListMembers(*archive, kind);
    if (!members) continue;
    if (members->size() > kLargestMemberCount) __builtin_trap();
    const std::unique_ptr<File> out = platform.Open("C:\\M.BIN", "wb");
    if (!out || !WriteMembersFile(*out, *members)) __builtin_trap();
  }
  return 0;
}
