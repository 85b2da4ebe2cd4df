// The command line of a Windows program made from an argument vector: a
// Windows program gets one string and splits it itself, as
// CommandLineToArgvW and the C runtime do.
#pragma once

#include <string>
#include <vector>

namespace vorlanx {

// The arguments quoted so that CommandLineToArgvW gives them back as they
// are: one left bare when it holds no blank or quote and is not empty,
// else in quotes, with a quote and the backslashes before one or before
// the closing quote escaped by a backslash each.
std::string WindowsCommandLine(const std::vector<std::string>& args);

}  // namespace vorlanx
