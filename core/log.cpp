#include "core/log.h"

#include <algorithm>
#include <cstdio>

#include "core/work_folders.h"
#include "platform/dos_path.h"
#include "platform/text.h"

namespace vorlanx {

namespace {

// The horizontal line of code page 437's box-drawing characters.
constexpr char kLine = '\xC4';

// The banner up to its date: how every log this program wrote begins.
std::string BannerStart() {
  return std::string(kCrLf) + kCrLf + " " + std::string(3, kLine) + " VORLANX " +
         std::string(5, kLine) + " Archive " + kLine + "Converter " + kLine + " begun " + kLine;
}

// Writes `value` at `out` as printf's "%02d" writes it: at least two
// digits; returns the end.
char* PutTwoDigits(char* out, int value) {
  if (value >= 0 && value < 100) {
    *out++ = static_cast<char>('0' + value / 10);
    *out++ = static_cast<char>('0' + value % 10);
    return out;
  }
  const std::string digits = std::to_string(value);
  return std::copy(digits.begin(), digits.end(), out);
}

// A path as the file system takes it from the root of drive C:, for
// comparing names: upper case, without the drive, '\' between parts.
std::string RootPath(Platform& platform, const std::string& path, bool host_path = false) {
  std::string dos = path;
  // Only the configuration file's path can be a host path (the start-up
  // search gives one); a path of the configuration file is a DOS path,
  // also one that begins with '/'.
  if (host_path && !dos.empty() && dos[0] == '/') {
    const DroppedPath on_drive = platform.DosPathOf(dos);
    if (!on_drive.ok) return {};
    dos = on_drive.dos;
  }
  // From the root (the current directory at start-up), "." and ".."
  // applied, upper case.
  return UpperCase(DosPathText(ResolveDosPath(dos, {'C', {}})));
}

// Why the log path must not be emptied for a log, "" when it may: it is
// missing, empty or an earlier log; not the batch, the configuration or
// the comment file, nor in a work folder.
std::string WhyNotALog(Run& run) {
  Platform& platform = run.platform;
  const Settings& s = run.settings;
  const std::string log = RootPath(platform, s.log_file);
  if (log == RootPath(platform, kBatchFile)) return "it is the batch file";
  if (!s.config_file.empty() && log == RootPath(platform, s.config_file, true)) {
    return "it is the configuration file";
  }
  if (!s.comment_file.empty() && log == RootPath(platform, s.comment_file)) {
    return "it is the comment file";
  }
  if (InWorkFolder(log)) return "it lies in a work folder of Vorlanx";
  auto existing = platform.Open(s.log_file, "rb");
  if (existing) {
    const std::string start = BannerStart();
    std::string head(start.size(), '\0');
    head.resize(existing->Read(head.data(), head.size()));
    if (start.compare(0, head.size(), head) != 0) {
      return "it holds something else than a log of Vorlanx";
    }
  }
  return {};
}

}  // namespace

void WriteLogBanner(Run& run) {
  run.log_refused = false;
  if (!run.settings.write_log) return;
  // A link could point anywhere, outside drive C: too: it is never written
  // through.
  if (run.platform.IsSymbolicLink(run.settings.log_file)) {
    ReportError(run.platform, "The log file " + run.settings.log_file +
                                  " is a symbolic link: Vorlanx writes its log only as a file of "
                                  "drive C: itself, so no log is written");
    run.log_refused = true;
    return;
  }
  // The banner empties the file: only one that is no other file of the run
  // and holds nothing but an earlier log. Otherwise the run writes no log,
  // not a line of it either.
  const std::string why = WhyNotALog(run);
  if (!why.empty()) {
    ReportError(run.platform, "The log file " + run.settings.log_file + " is not written: " + why +
                                  ". Choose another LOG FILE LOCATION in VORLANX.CFG.");
    run.log_refused = true;
    return;
  }
  auto log = run.platform.Open(run.settings.log_file, "w+");
  if (!log) return;

  const LocalTime now = run.platform.Now();
  run.log_date = {static_cast<std::int16_t>(now.year), static_cast<std::int8_t>(now.day),
                  static_cast<std::int8_t>(now.mon)};

  char day[32];
  std::snprintf(day, sizeof day, "%d/%d/%d", run.log_date.mon, run.log_date.day, run.log_date.year);
  log->Write(BannerStart() + day + kCrLf + kCrLf);
  log->Flush();
}

void WriteLogLine(Run& run, const std::string& message) {
  WriteLogLine(run, {std::string_view(message)});
}

void WriteLogLine(Run& run, std::initializer_list<std::string_view> pieces) {
  if (!run.settings.write_log || run.log_refused) return;
  std::unique_ptr<File> opened;
  File* log = run.log.get();
  if (log == nullptr) {
    opened = run.platform.Open(run.settings.log_file, "at");
    log = opened.get();
  }
  if (log == nullptr) return;

  // " MM/DD/YYYY HH:MM:SS  ", each number at least two digits wide (a
  // number never has more than 11), then the message and a blank: made in
  // one piece, on the stack when it is short, as nearly every line is.
  constexpr std::size_t kStampMax = 2 + 1 + 6 * 11 + 5 + 2;
  std::size_t size = kStampMax + 1;
  for (const std::string_view piece : pieces) size += piece.size();
  char short_line[512];
  std::string long_line;
  if (size > sizeof short_line) long_line.resize(size);
  char* const start = size > sizeof short_line ? long_line.data() : short_line;
  const LocalTime t = run.platform.Now();
  char* at = start;
  *at++ = kCrLf[0];
  *at++ = kCrLf[1];
  *at++ = ' ';
  at = PutTwoDigits(at, run.log_date.mon);
  *at++ = '/';
  at = PutTwoDigits(at, run.log_date.day);
  *at++ = '/';
  at = PutTwoDigits(at, run.log_date.year);
  *at++ = ' ';
  at = PutTwoDigits(at, t.hour);
  *at++ = ':';
  at = PutTwoDigits(at, t.min);
  *at++ = ':';
  at = PutTwoDigits(at, t.sec);
  *at++ = ' ';
  *at++ = ' ';
  for (const std::string_view piece : pieces) at += piece.copy(at, piece.size());
  *at++ = ' ';
  // A line reaches the file at once, or, while a drop holds the log open,
  // when the drop ends.
  log->Write(start, static_cast<std::size_t>(at - start));
  if (opened) log->Flush();
}

void ReportError(Platform& platform, const std::string& message, bool fatal) {
  if (fatal) platform.ShowMessage("Aborting Vorlanx", message, Severity::kFatal);
  platform.ShowMessage("Error", message, Severity::kError);
}

}  // namespace vorlanx
