// What a front end brings to the start of a run beyond its platform. The
// start sequence (app/session.h) reads it; the host fills it in
// (host/start_checks.h), so the record lies below both.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vorlanx {

// What the front end found reading the host's own settings before its
// platform was made, and the check that needs the host's knowledge.
struct StartChecks {
  std::vector<std::string> settings_problems;  // one text per bad value or line, each shown
  bool settings_unreadable = false;            // the settings file is there but cannot be read
  // Why a batch could not run (DOSBox cannot mount drive C: or the DOS
  // tools' directory), "" when it can; unset for a run that starts no batch.
  std::function<std::string()> batch_problem;
};

}  // namespace vorlanx
