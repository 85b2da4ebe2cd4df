// DOS paths as the host layer takes them apart: the names DOS allows, and
// the one resolver of relative paths, "." and "..".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text.h"

namespace vorlanx {

// DOS's own limit on a full path.
inline constexpr std::size_t kMaxDosPath = 79;

// True when `name` is a valid DOS file name: 1 to 8 characters, optionally a
// dot and 1 to 3 more, from letters, digits and ! # $ % & ' ( ) - @ ^ _ ` { } ~.
bool IsDosName(const std::string& name);

// An absolute DOS path: its drive and its components from the drive's root.
struct DosLocation {
  char drive;                      // upper-case drive letter
  std::vector<std::string> parts;  // components from the root, as written
};

// `path` taken against `cwd`: a drive letter names the drive (a relative
// path on another drive starts at its root), a leading '\' or '/' starts at
// the root, and "." and ".." are applied ('\' and '/' both separate, as DOS
// allows; ".." at the root stays there).
DosLocation ResolveDosPath(std::string_view path, const DosLocation& cwd);

// The text of a location: "C:\", "C:\ARC\PKZIP.EXE".
std::string DosPathText(const DosLocation& location);

}  // namespace vorlanx
