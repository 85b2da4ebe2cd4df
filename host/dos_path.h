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

// DOSBox 0.74's short names. Its drive cache shows a host name that is no
// DOS name (longer than 8.3 once upper-cased, or with blanks), and the
// second of two names that differ only in case, under a name of its own
// making: the first letters of the name, "~", a number, and the first three
// letters of the last extension ("LONGNAME-notes.arj" is LONGNA~1.ARJ). The
// number counts up in the order DOSBox reads the folder, which the host
// does not fix: any number may be given.
//
// True when DOSBox must make a short name for the host name `host_name`.
bool NeedsDosBoxShortName(std::string_view host_name);
// True when DOSBox could show the host entry `host_name` under the DOS name
// `dos_name` as its short name, whatever number it is given.
bool DosBoxMayShortenTo(std::string_view host_name, std::string_view dos_name);

}  // namespace vorlanx
