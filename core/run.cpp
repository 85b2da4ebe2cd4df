#include "core/run.h"

#include "platform/text.h"

namespace vorlanx {

Run::Run(Platform& on)
    : platform(on),
      settings(InitialSettings()),
      file{NOT_AN_ARCHIVE, {}, {}, {}},
      batch(),
      log(),
      told_of_held(false),
      log_date{0, 0, 0},
      log_refused(false) {}

void TakeFile(FileInHand& file, const std::string& dos_path) {
  file.opened.reset();
  file.path = dos_path;
  // Drive, directory and base name joined again: the path up to the dot of
  // its file name.
  const std::size_t name_start = FileNameStart(dos_path, "\\:");
  const std::size_t dot = dos_path.find_last_of('.');
  file.base = (dot != std::string::npos && dot >= name_start) ? dos_path.substr(0, dot) : dos_path;
}

}  // namespace vorlanx
