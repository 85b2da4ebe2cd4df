/*
 * Turns an archive's member list into one block of 8-byte records, a header and then the sorted
 * keys, and hands it to the file in a single write.
 */
#include "core/members_file.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

namespace vorlanx {

namespace {

constexpr std::size_t kRecord = 8;
constexpr char kMagic[] = "VCM1";

// The 32-bit value `v` low byte first at `at` of `record`.
void PutLe32(std::array<std::uint8_t, kRecord>& record, std::size_t at, std::uint32_t v) {
  // The shifts fix the byte order whatever the host's: 258 (0x102) is stored as 02 01 00 00.
  for (std::size_t i = 0; i < 4; ++i) record[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

bool WriteMembersFile(File& out, const std::vector<ArchiveMember>& members) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> keys;
  for (const ArchiveMember& m : members) {
    if (!m.directory) keys.emplace_back(m.size, m.crc);
  }
  if (keys.size() > kLargestMembersFile) return false;
  // Pairs compare by their first value, then their second, which gives the order the search relies
  // on; equal pairs all stay and count.
  std::sort(keys.begin(), keys.end());

  std::vector<std::uint8_t> bytes;
  bytes.reserve((keys.size() + 1) * kRecord);
  std::array<std::uint8_t, kRecord> record{};
  std::copy_n(kMagic, 4, record.begin());
  PutLe32(record, 4, static_cast<std::uint32_t>(keys.size()));
  bytes.insert(bytes.end(), record.begin(), record.end());
  for (const auto& [size, crc] : keys) {
    PutLe32(record, 0, size);
    PutLe32(record, 4, crc);
    bytes.insert(bytes.end(), record.begin(), record.end());
  }
  return out.Write(bytes.data(), bytes.size()) && out.Flush();
}

}  // namespace vorlanx
