#include "app/shell.h"

#include <utility>

#include "app/session.h"
#include "core/drop.h"

namespace vorlanx {
namespace {

constexpr char kHelpTitle[] = "Note:";
constexpr char kHelpText[] = "Please read the documentation: VORLANXW.WRI";

constexpr char kBatchRunningTitle[] = "The batch is still running";
constexpr char kBatchRunningText[] =
    "The batch goes on in DOSBox after Vorlanx has ended. Its work folders\n"
    "VORLANX and QUIBTMP are left to it: check your log file, and look in\n"
    "VORLANX\\ERROR and VORLANX\\VIRUS, when it has ended";

}  // namespace

FileDialogRequest ConfigFileDialog(const std::string& config_file) {
  return {"Choose a File",
          {{"Config Files (*.CFG)", "*.CFG"}, {"All Files (*.*)", "*.*"}},
          0,
          config_file,
          true};
}

Shell::Shell(Run& run, Window& window, StartChecks checks)
    : run_(run), window_(window), checks_(std::move(checks)) {}

int Shell::Start(const std::vector<std::string>& files) {
  if (!window_.Create(*this)) return kExitNoWindow;
  run_.platform.SetCaption(kProgramCaption);
  // A start refused (the host's settings unreadable, a batch that could not
  // run, another batch running, the batch file unusable) has said why in
  // its boxes, and the program ends, its window never shown: the window
  // would take drops that this run cannot handle, and only a start that
  // holds the lock may empty the log, so a running batch's log stays whole.
  // Started again once that is put right, the program begins afresh.
  if (!StartRun(run_, checks_)) {
    accepting_ = false;
    window_.AcceptDrops(false);
    ended_ = true;
    return kExitRefused;
  }
  window_.ShowMinimized();
  // Files named on the command line are what a desktop drops on the
  // program's launcher: one drop, before anything else, taking over the
  // lock of the start.
  if (!files.empty()) OnDrop(files);
  // The program holds the lock only while it writes a drop: later drops of
  // its own and other programs' drops take it then.
  run_.platform.UnlockBatch();
  // A window closed during that drop has ended the program already.
  if (ended_) return exit_code_;
  return window_.RunEventLoop();
}

void Shell::OnCreate() {
  accepting_ = true;
  window_.AcceptDrops(true);
}

void Shell::OnCommand(int id) {
  switch (id) {
    case kReadConfigCommand: {
      // Whatever the dialog's outcome, the file ConfigFile names is read:
      // after a cancel, the one that was in use, again.
      const std::string chosen = window_.ChooseFile(ConfigFileDialog(run_.settings.config_file));
      if (!chosen.empty()) run_.settings.config_file = chosen;
      window_.Redraw();
      ReadNamedConfiguration(run_, run_.settings.config_file);
      break;
    }
    case kHelpCommand:
      run_.platform.ShowMessage(kHelpTitle, kHelpText, Severity::kNote);
      break;
    default:
      break;
  }
}

void Shell::OnDrop(const std::vector<std::string>& paths) {
  if (!accepting_) return;
  waiting_.push_back(paths);
  // A drop that comes while another is handled (a message box of that one
  // lets events through) waits for it: the batch is never rewritten under
  // a drop that is writing it.
  if (in_drop_) return;
  in_drop_ = true;
  while (!waiting_.empty()) {
    const std::vector<std::string> next = std::move(waiting_.front());
    waiting_.pop_front();
    HandleDrop(run_, next);
  }
  in_drop_ = false;
  if (destroy_waits_) CleanUp();
}

void Shell::OnDestroy() {
  if (ended_ || destroy_waits_) return;
  accepting_ = false;
  window_.AcceptDrops(false);
  waiting_.clear();
  // The drop in hand still writes into the work folders: the clean-up
  // follows when it has ended.
  if (in_drop_) {
    destroy_waits_ = true;
    return;
  }
  CleanUp();
}

void Shell::CleanUp() {
  ended_ = true;
  // A batch that still runs keeps its work folders; the user learns why
  // none of them was tidied.
  if (run_.platform.BatchRunning()) {
    run_.platform.ShowMessage(kBatchRunningTitle, kBatchRunningText, Severity::kNote);
  } else {
    EndRun(run_);
  }
  exit_code_ = kExitDone;
  window_.Quit(exit_code_);
}

}  // namespace vorlanx
