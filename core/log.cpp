#include "core/log.h"

#include <cstdio>

namespace vorlanx {

namespace {

// The horizontal line of code page 437's box-drawing characters.
constexpr char kLine = '\xC4';

}  // namespace

void WriteLogBanner(Run& run) {
  if (!run.settings.write_log) return;
  // A link could point anywhere, outside drive C: too: it is never written
  // through.
  if (run.platform.IsSymbolicLink(run.settings.log_file)) {
    ReportError(run.platform, "The log file " + run.settings.log_file +
                                  " is a symbolic link: Vorlanx writes its log only as a file of "
                                  "drive C: itself, so no log is written");
    return;
  }
  auto log = run.platform.Open(run.settings.log_file, "w+");
  if (!log) return;

  const LocalTime now = run.platform.Now();
  run.log_date = {static_cast<std::int16_t>(now.year), static_cast<std::int8_t>(now.day),
                  static_cast<std::int8_t>(now.mon)};

  char day[32];
  std::snprintf(day, sizeof day, "%d/%d/%d", run.log_date.mon, run.log_date.day, run.log_date.year);
  log->Write(std::string(kCrLf) + kCrLf + " " + std::string(3, kLine) + " VORLANX " +
             std::string(5, kLine) + " Archive " + kLine + "Converter " + kLine + " begun " +
             kLine + day + kCrLf + kCrLf);
}

void WriteLogLine(Run& run, const std::string& message) {
  if (!run.settings.write_log) return;
  auto log = run.platform.Open(run.settings.log_file, "at");
  if (!log) return;

  const LocalTime t = run.platform.Now();
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, " %02d/%02d/%02d %02d:%02d:%02d  ", run.log_date.mon,
                run.log_date.day, run.log_date.year, t.hour, t.min, t.sec);
  log->Write(kCrLf + std::string(stamp) + message + " ");
}

void ReportError(Platform& platform, const std::string& message, bool fatal) {
  if (fatal) platform.ShowMessage("Aborting Vorlanx", message, Severity::kError);
  platform.ShowMessage("Error", message, Severity::kError);
}

}  // namespace vorlanx
