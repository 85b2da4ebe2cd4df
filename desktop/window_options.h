// The window program's command line, the same on every system: its
// options, its files, and its usage text.
#pragma once

#include <string>
#include <vector>

namespace vorlanx {

struct WindowOptions {
  enum class Action {
    kRun,      // open the window
    kHelp,     // show the usage text
    kVersion,  // show the version
    kBad,      // an unknown option: `bad` names it
  };
  Action action = Action::kRun;
  std::vector<std::string> files;  // the files and folders to handle as one drop, in order
  bool minimized = false;          // --minimized: the window starts minimised
  std::string bad;                 // the unknown option, for kBad
};

// The arguments after the program's name. "--" ends the options; "-" and
// every argument that does not begin with '-' is a file.
WindowOptions ParseWindowOptions(const std::vector<std::string>& args);

// The usage text; `settings_file` says where platform.ini is looked for.
std::string WindowUsage(const std::string& settings_file);

}  // namespace vorlanx
