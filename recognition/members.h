// What an archive says it holds: the members its directory lists (a ZIP
// archive's central directory, an ARJ archive's file headers), with their
// names, sizes and CRC-32, read from the headers alone, never from the
// members' data. A directory that does not hold together gives no list
// rather than a wrong one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "archivers/archivers.h"
#include "platform/platform.h"

namespace vorlanx {

// One member as the archive's directory lists it.
struct ArchiveMember {
  std::string name;    // its path as stored, '/' or '\' between the parts
  std::uint32_t size;  // its bytes once extracted
  std::uint32_t crc;   // the CRC-32 of those bytes
  bool directory;      // a folder entry, which extracts to no file
  bool operator==(const ArchiveMember&) const = default;
};

// The most members a list may hold: more, and the archive is not listed.
inline constexpr std::size_t kLargestMemberCount = 65535;

// True for the kinds whose directory can be listed.
constexpr bool CanListMembers(ArchiveKind kind) {
  return kind == ARJ || kind == PKZIP1 || kind == PKZIP2;
}

// The members of `archive` (its kind `kind`), in the directory's order;
// none when the kind cannot be listed or the directory cannot be trusted:
// a header cut short by the end of the file, a record that is not what it
// should be, a header CRC that does not match (ARJ), a ZIP64 or
// multi-volume archive, more than kLargestMemberCount members.
std::optional<std::vector<ArchiveMember>> ListMembers(File& archive, ArchiveKind kind);

}  // namespace vorlanx
