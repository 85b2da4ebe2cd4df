#include "app/shell.h"

#include <utility>

#include "app/session.h"
#include "core/drop.h"

namespace vorlanx {
namespace {

constexpr char kHelpTitle[] = "User guide";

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

int Shell::Start(const std::vector<std::string>& files, bool minimized) {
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
  window_.Show(minimized);
  // Files named on the command line are what a desktop drops on the
  // program's launcher: one drop, before anything else, taking over the
  // lock of the start, which it gives up at its end. The program holds the
  // lock only while it writes a drop: later drops of its own and other
  // programs' drops take it then.
  if (files.empty()) {
    run_.platform.UnlockBatch();
  } else {
    OnDrop(files);
  }
  // A window closed during that drop has ended the program already.
  if (ended_) return exit_code_;
  return window_.RunEventLoop();
}

void Shell::OnCreate() {
  accepting_ = true;
  window_.AcceptDrops(true);
}

void Shell::OnCommand(int id) {
  // The drop in hand reads the settings: a command waits for its end.
  if (in_drop_) return;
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
      if (const std::string guide = window_.OpenUserGuide(); !guide.empty()) {
        run_.platform.ShowMessage(kHelpTitle,
                                  "The user guide could not be opened here. It is the file " +
                                      guide + "; open it in a text viewer or a browser.",
                                  Severity::kNote);
      }
      break;
    default:
      break;
  }
}

void Shell::OnDrop(const std::vector<std::string>& paths) {
  if (!accepting_) return;
  waiting_.push_back(paths);
  // A drop that comes while another is handled (beside the window, or
  // while a message box of that one lets events through) waits for it: the
  // batch is never rewritten under a drop that is writing it.
  if (in_drop_) return;
  NextDrop();
}

void Shell::NextDrop() {
  if (waiting_.empty()) {
    in_drop_ = false;
    window_.DropsEnded();
    if (destroy_waits_) CleanUp();
    return;
  }
  in_drop_ = true;
  std::vector<std::string> next = std::move(waiting_.front());
  waiting_.pop_front();
  window_.DropBegins(next.size());
  window_.RunBeside(
      [this, paths = std::move(next)] { HandleDrop(run_, expand_ ? expand_(paths) : paths); },
      [this] { NextDrop(); });
}

void Shell::OnDestroy() {
  if (ended_ || destroy_waits_) return;
  accepting_ = false;
  window_.AcceptDrops(false);
  waiting_.clear();
  // The drop in hand still writes into the work folders: it is stopped at
  // its next file, and the clean-up follows when it has ended.
  if (in_drop_) {
    destroy_waits_ = true;
    run_.stop_drop = true;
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
