// A stand-in for DOSBox on Windows, for the end-to-end tests of
// vorlanx-drop.exe: it records the arguments it was started with and the
// batch it was given, then plays the batch's outcome as told by its
// environment, and ends with the exit status it is told.
//   VORLANX_STANDIN_DIR   the folder of the records: args.txt (one argument
//                         a line), batch.txt (the batch's copy as it found
//                         it: THEBATCH.BAT, then the blocks' files it calls),
//                         and "release", waited for with HOLD
//   VORLANX_STANDIN_HOLD  "1": waits (up to a minute) for the file "release"
//                         before it plays the outcome, so that a test can
//                         act while the batch runs
//   VORLANX_STANDIN_MAKE  files to make on drive C: (paths from its folder,
//                         ';' between them), as the batch makes new archives
//   VORLANX_STANDIN_REMOVE  files to remove from drive C: afterwards, as the
//                         batch deletes the originals it converted
//   VORLANX_STANDIN_EXIT  its exit status (default 0)
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/os.h"

namespace {

using vorlanx::os::PathOf;

// The folder a "MOUNT <drive> "<folder>" ..." argument mounts; "" for
// another argument.
std::string Mounted(const std::string& arg, char drive) {
  const std::string start = std::string("MOUNT ") + drive + " \"";
  if (arg.rfind(start, 0) != 0) return {};
  const std::size_t end = arg.find('"', start.size());
  return end == std::string::npos ? std::string() : arg.substr(start.size(), end - start.size());
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args = vorlanx::os::CommandLine(argc, argv);
  const std::string records = vorlanx::os::Environment("VORLANX_STANDIN_DIR");
  if (records.empty()) return 90;
  std::string drive, batch_dir;
  {
    std::ofstream out(PathOf(records + "/args.txt"), std::ios::binary);
    for (const std::string& a : args) {
      out << a << '\n';
      if (const std::string c = Mounted(a, 'C'); !c.empty()) drive = c;
      if (const std::string x = Mounted(a, 'X'); !x.empty()) batch_dir = x;
    }
  }
  if (!batch_dir.empty()) {
    // THEBATCH.BAT, then the files of the blocks it calls, in name order.
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& e : std::filesystem::recursive_directory_iterator(PathOf(batch_dir), ec)) {
      if (e.is_regular_file() && e.path().filename() != "THEBATCH.BAT") files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    files.insert(files.begin(), PathOf(batch_dir + "/THEBATCH.BAT"));
    std::ofstream out(PathOf(records + "/batch.txt"), std::ios::binary);
    for (const std::filesystem::path& f : files) {
      std::ifstream in(f, std::ios::binary);
      out << in.rdbuf();
    }
  }
  if (vorlanx::os::Environment("VORLANX_STANDIN_HOLD") == "1") {
    vorlanx::os::FileInfo info;
    for (int i = 0; i < 600 && !vorlanx::os::Info(records + "/release", info); ++i) ::Sleep(100);
  }
  std::stringstream make(vorlanx::os::Environment("VORLANX_STANDIN_MAKE"));
  for (std::string file; std::getline(make, file, ';');) {
    if (!file.empty() && !drive.empty()) {
      std::ofstream(PathOf(drive + "/" + file), std::ios::binary) << "made by the stand-in";
    }
  }
  std::stringstream remove(vorlanx::os::Environment("VORLANX_STANDIN_REMOVE"));
  for (std::string file; std::getline(remove, file, ';');) {
    if (!file.empty() && !drive.empty()) vorlanx::os::RemoveFile(drive + "/" + file);
  }
  return std::atoi(vorlanx::os::Environment("VORLANX_STANDIN_EXIT", "0").c_str());
}
