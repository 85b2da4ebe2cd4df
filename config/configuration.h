// The configuration file and the built-in configuration.
//
// VORLANX.CFG is plain text read line by line. Each line is upper-cased and
// searched for fixed key texts anywhere in it; a value stands at the start of
// its line, in front of its key text. Lines that match nothing are ignored.
#pragma once

#include <string>

#include "config/settings.h"
#include "platform/platform.h"

namespace vorlanx {

// Applies the configuration file at `path` (a DOS path, or the host path
// that the start-up search found) to `settings`: the conversion list is
// emptied first, and every other setting changes only where a line names
// it. False, with nothing changed, when the file cannot be opened; the
// caller tells the user.
bool ReadConfiguration(Platform& platform, Settings& settings, const std::string& path);

// Tells the user that no configuration file was found and installs the
// built-in configuration.
void UseDefaults(Platform& platform, Settings& settings);

}  // namespace vorlanx
