// DOS paths taken apart: the one resolver of relative paths, "." and "..",
// that every layer uses.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vorlanx {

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
