// The members file that the check tool (VCHECK.COM, dos/vcheck.c) reads
// after an extraction: the size and CRC-32 of every member the original's
// directory lists, for MEMBERS to find a file of each.
//
//   record     offset  size  field (low byte first)
//   0 (header)      0     4  "VCM1"
//                   4     4  count of members
//   1..count        0     4  a member's size
//                   4     4  its CRC-32
//
// The records are sorted by size, then CRC-32, both unsigned: the tool
// searches them on disk.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/platform.h"
#include "recognition/members.h"

namespace vorlanx {

// The most members the tool takes (a bit each in its 64 KiB).
inline constexpr std::size_t kLargestMembersFile = 65535;

// Writes the members file of the archive's `members` to `out`, folder
// entries left out (they extract to no file) and flushed; false when it
// could not all be written, or there are more than kLargestMembersFile.
bool WriteMembersFile(File& out, const std::vector<ArchiveMember>& members);

}  // namespace vorlanx
