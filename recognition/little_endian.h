// Multi-byte fields of the archive formats: stored low byte first, read by
// building the value from its bytes, so that neither the host's byte order
// nor its struct padding plays a part. The offset is a template argument and
// is checked against the record's size when the code is compiled.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace vorlanx {

// The unsigned 16-bit field at byte `At` of `b`.
template <std::size_t At, std::size_t N>
constexpr std::uint16_t LeUint16(const std::array<std::uint8_t, N>& b) {
  static_assert(At + 2 <= N, "field lies outside the record");
  return static_cast<std::uint16_t>(b[At] | (b[At + 1] << 8));
}

// The unsigned 32-bit field at byte `At` of `b`.
template <std::size_t At, std::size_t N>
constexpr std::uint32_t LeUint32(const std::array<std::uint8_t, N>& b) {
  static_assert(At + 4 <= N, "field lies outside the record");
  return static_cast<std::uint32_t>(b[At]) | static_cast<std::uint32_t>(b[At + 1]) << 8 |
         static_cast<std::uint32_t>(b[At + 2]) << 16 | static_cast<std::uint32_t>(b[At + 3]) << 24;
}

// The same fields taken as signed (two's complement): 8000 and above, or
// 80000000 and above, are negative.
template <std::size_t At, std::size_t N>
constexpr std::int16_t LeInt16(const std::array<std::uint8_t, N>& b) {
  return static_cast<std::int16_t>(LeUint16<At>(b));
}

template <std::size_t At, std::size_t N>
constexpr std::int32_t LeInt32(const std::array<std::uint8_t, N>& b) {
  return static_cast<std::int32_t>(LeUint32<At>(b));
}

// The same at an offset known only while the code runs, for records found
// by a search; the caller has checked that the field lies inside `b`.
inline std::uint16_t LeUint16At(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

inline std::uint32_t LeUint32At(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
         static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

}  // namespace vorlanx
