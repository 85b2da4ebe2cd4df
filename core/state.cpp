/*
 * Holds the state shared by the whole program, and two text helpers; InitRunState must run before
 * the settings are used, as their numbers otherwise start at zero.
 */
#include "core/state.h"

namespace vorlanx {

Settings settings;
FileState current;
SharedText text;
Window hWnd = 0;

void InitRunState() {
  settings.Check4Virus = 0;
  settings.VirusProgram = SCANNER_TBSCAN;
  settings.DeleteFiles = 1;
  settings.UseLog = 1;
  settings.EXP_EXE = 0;
  settings.Selection = NO_TARGET;
  settings.Normal2Extra = 0;
  settings.StripComment = 0;
  settings.AddComment = 0;
  settings.BreakAv = 0;
  settings.x.fill(NOT_AN_ARCHIVE);
  settings.ScanFile.clear();
  settings.ScanSwitch.clear();
  settings.ConfigFile.clear();
  settings.CommentFile.clear();
  settings.LogFile.clear();

  current.Archiver = NOT_AN_ARCHIVE;
  current.FullDropFile.clear();
  current.DropFile.clear();

  text = SharedText{};
  hWnd = 0;
}

std::string UpperCase(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

std::string FitField(const std::string& value, std::size_t size) {
  // Without this, size - 1 would wrap round for 0. A size of 40 keeps 39 characters whole and cuts
  // 40 to 39.
  if (size == 0) return {};
  return value.size() < size ? value : value.substr(0, size - 1);
}

}  // namespace vorlanx
