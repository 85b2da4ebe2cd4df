/*
 * Installs itself as the current platform while it lives, records the calls made to it and answers
 * them from lists the test fills. Only one should live at a time, since the destructor leaves no
 * platform installed. Drops are remembered beside the base class's own, so that DragQueryFile can
 * hand DOS paths back unchanged.
 */
#include "tests/test_platform.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/state.h"

namespace vorlanx::test {

namespace fs = std::filesystem;

TestPlatform::TestPlatform() : HeadlessPlatform("vorlanx-drive") {
  // Installed before InitRunState, which thus runs with this platform in place.
  SetPlatform(this);
  InitRunState();
}

TestPlatform::~TestPlatform() {
  UnlockBatch();
  SetPlatform(nullptr);
}

void TestPlatform::WriteFile(const std::string& relative, const std::string& bytes) const {
  const fs::path p = Host(relative);
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

std::string TestPlatform::ReadFile(const std::string& relative) const {
  std::ifstream in(Host(relative), std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

DropHandle TestPlatform::Drop(const std::vector<std::string>& paths) {
  // The entry's place must match the handle NewDrop returns: handle 1 is drops_[0]. Each drop has
  // to come through here to keep the two in step.
  drops_.push_back(paths);
  return NewDrop(paths);
}

void TestPlatform::MessageBox(Window owner, const std::string& message, const std::string& title,
                              unsigned style) {
  boxes.push_back({owner, message, title, style});
}

bool TestPlatform::WinExec(const std::string& program, int) {
  starts.push_back(program);
  return true;
}

DroppedPath TestPlatform::DragQueryFile(DropHandle drop, unsigned index) {
  // A DOS path in a test drop passes as it is; host paths are turned into
  // DOS paths as a real drop's are.
  if (drop >= 1 && drop <= drops_.size() && index < drops_[drop - 1].size()) {
    // The handle was checked to be at least 1, so the subtraction cannot wrap. An unknown handle
    // or index goes to the base class.
    const std::string& p = drops_[drop - 1][index];
    if (!p.empty() && p[0] != '/') return {true, p, p, {}};
  }
  return HostPlatform::DragQueryFile(drop, index);
}

void TestPlatform::DragAcceptFiles(Window, bool accept) {
  accepting.push_back(accept);
}
void TestPlatform::SetWindowText(Window, const std::string& caption) {
  captions.push_back(caption);
}
void TestPlatform::InvalidateRect(Window) {}

bool TestPlatform::GetOpenFileName(Window, std::string& file) {
  // Answers are used up from the front, one for each dialog; with none left the dialog counts as
  // cancelled and `file` stays as it was.
  if (dialog_answers.empty()) return false;
  file = dialog_answers.front();
  dialog_answers.erase(dialog_answers.begin());
  FileSystem().AllowHostPath(file);  // the dialog gives host paths
  return !file.empty();
}

}  // namespace vorlanx::test
