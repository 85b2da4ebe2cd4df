/*
 * Reads the window program's command line into a WindowOptions and builds its help text. Parsing
 * goes from left to right and stops at help, version or the first unknown option; otherwise it
 * gathers the files and folders to drop.
 */
#include "desktop/window_options.h"

namespace vorlanx {

// `args` must not include the program's name, which would be taken for a file.
WindowOptions ParseWindowOptions(const std::vector<std::string>& args) {
  WindowOptions options;
  bool options_done = false;
  for (const std::string& a : args) {
    // The empty test has to come before a[0] is read. A lone "-" counts as a file, and so does
    // everything after "--": "--minimized", "--", "--help" gives a minimised start and a file
    // named "--help".
    if (options_done || a.empty() || a[0] != '-' || a == "-") {
      options.files.push_back(a);
    } else if (a == "--") {
      options_done = true;
    } else if (a == "--help") {
      options.action = WindowOptions::Action::kHelp;
      return options;
    } else if (a == "--version") {
      options.action = WindowOptions::Action::kVersion;
      return options;
    } else if (a == "--minimized") {
      options.minimized = true;
    } else {
      options.action = WindowOptions::Action::kBad;
      // Keeps the unknown option as it was typed; arguments after it are not read.
      options.bad = a;
      return options;
    }
  }
  return options;
}

std::string WindowUsage(const std::string& settings_file) {
  std::string usage =
      "Usage: vorlanx [--minimized] [FILE|FOLDER...]\n"
      "\n"
      "Opens the Vorlanx window. Archives dropped on it are converted as\n"
      "VORLANX.CFG says, by a batch file \\THEBATCH.BAT on drive C: that runs in\n"
      "DOSBox; the window shows what was decided for each file, how far the\n"
      "batch is and what became of each archive. FILEs, and the files under\n"
      "each FOLDER, are handled as one drop right after the start.\n"
      "\n"
      "  --minimized  start with the window minimised\n"
      "  --help       show this text\n"
      "  --version    show the version\n"
      "\n"
      "Drive C:, the DOS path and the DOSBox program are set in\n";
  usage += settings_file;
  usage +=
      ".\n"
      "VORLANX.CFG is looked for as vorlanx-drop looks for it (vorlanx-drop --help).\n"
      "vorlanx-drop does the same from the command line.\n";
  return usage;
}

}  // namespace vorlanx
