// DOS paths as the host layer takes them apart: the names DOS allows, and
// the one resolver of relative paths, "." and "..".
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
