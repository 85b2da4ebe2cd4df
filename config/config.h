// The configuration file and the built-in configuration.
//
// VORLANX.CFG is plain text read line by line. Each line is upper-cased and
// searched for fixed key texts anywhere in it; a value stands at the start of
// its line, in front of its key text. Lines that match nothing are ignored,
// and nothing is ever reported to the user.
#pragma once

#include <string>

#include "core/state.h"

namespace vorlanx {

// Applies the configuration file at `ConfigFile` (a DOS path, or the host
// path that the start-up search found) to the settings. The conversion list is emptied first,
// also when the file cannot be opened; every other setting changes only
// where a line names it.
void GET_OPTIONS(const std::string& ConfigFile);

// Tells the user that no configuration file was found and installs the
// built-in configuration.
void UseDefaults();

// The word by which a configuration file names a kind ("ARJ", "LHASFX"),
// "HA" for HA, which it cannot name, and "-" for anything else.
const char* KindWord(ArchiveKind kind);

}  // namespace vorlanx
