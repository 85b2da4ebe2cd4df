// What the host layer checks DOS paths against: the names DOS allows (8.3)
// and DOS's limit on a full path. Taking a DOS path apart (the drive,
// relative paths, "." and "..") is platform/dos_path.h's.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_path.h"
#include "platform/text.h"

namespace vorlanx {

// DOS's own limit on a full path.
inline constexpr std::size_t kMaxDosPath = 79;

// True when `name` is a valid DOS file name: 1 to 8 characters, optionally a
// dot and 1 to 3 more, from letters, digits and ! # $ % & ' ( ) - @ ^ _ ` { } ~.
bool IsDosName(std::string_view name);

}  // namespace vorlanx
