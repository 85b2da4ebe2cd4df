#include "core/log.h"

#include <cstdio>

#include "core/batch.h"
#include "core/state.h"
#include "shell/platform.h"

namespace vorlanx {

namespace {

// The start-up date, taken by the banner and stamped on every line of the
// run, even one written after midnight.
struct date {
  std::int16_t da_year;  // full year
  std::int8_t da_day;    // 1..31
  std::int8_t da_mon;    // 1..12
};
date da{};

// The horizontal line of code page 437's box-drawing characters.
constexpr char kLine = '\xC4';

}  // namespace

void LogBanner() {
  if (!settings.UseLog) return;
  auto log = platform().Open(settings.LogFile, "w+");
  if (!log) return;

  const LocalTime now = platform().Now();
  da.da_year = static_cast<std::int16_t>(now.year);
  da.da_day = static_cast<std::int8_t>(now.day);
  da.da_mon = static_cast<std::int8_t>(now.mon);

  char day[32];
  std::snprintf(day, sizeof day, "%d/%d/%d", da.da_mon, da.da_day, da.da_year);
  text.Extras = std::string(kCrLf) + kCrLf + " " + std::string(3, kLine) + " VORLANX " +
                std::string(5, kLine) + " Archive " + kLine + "Converter " + kLine + " begun " +
                kLine + day + kCrLf + kCrLf;
  log->Write(text.Extras);
}

void LogWrite(const std::string& msg) {
  if (!settings.UseLog) return;
  // The message may lie in Extras itself (the stamp check forms it there):
  // take it before the line is formed.
  const std::string message = msg;
  auto log = platform().Open(settings.LogFile, "at");
  if (!log) return;

  const LocalTime t = platform().Now();
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, " %02d/%02d/%02d %02d:%02d:%02d  ", da.da_mon, da.da_day,
                da.da_year, t.hour, t.min, t.sec);
  text.Extras = kCrLf + std::string(stamp) + message + " ";
  log->Write(text.Extras);
}

void ErrorMsg(const std::string& msg, std::int16_t fatal) {
  if (fatal) {
    platform().MessageBox(hWnd, msg, "Aborting Vorlanx", MB_OK | MB_ICONHAND);
    ExitOut();
  }
  platform().MessageBox(hWnd, msg, "Error", MB_OK | MB_ICONHAND);
}

void ExitOut() {}

}  // namespace vorlanx
