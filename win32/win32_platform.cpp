/*
 * Forwards the platform's calls to the one Win32 window it owns; text for boxes and the caption
 * may come from another thread, while batch lines and results go straight to the controls.
 */
#include "win32/win32_platform.h"

#include <utility>

namespace vorlanx {

// The window only stores these two; its file dialog calls them later, to find the starting file
// and to allow the chosen one.
Win32Platform::Win32Platform(PlatformSettings settings)
    : WindowPlatform(std::move(settings)),
      window_({[this](const std::string& path) { return FileSystem().Resolve(path); },
               [this](const std::string& path) { FileSystem().AllowHostPath(path); }}) {}

void Win32Platform::Box(const std::string& title, const std::string& text, Severity severity) {
  window_.ShowMessage(title, text, severity);
}

void Win32Platform::Caption(const std::string& caption) {
  window_.SetCaption(caption);
}

void Win32Platform::BatchLine(const std::string& text) {
  window_.View().SetBatchLine(text);
}

void Win32Platform::BatchEnd(unsigned batch, const DriveBefore& before,
                             const std::vector<ArchiveResult>& results) {
  window_.View().SetEnd(batch, before, results);
}

// Queued even when called on the window's thread, so `f` runs after the current message, not
// inside this call.
void Win32Platform::OnWindowThread(std::function<void()> f) {
  window_.Post(std::move(f));
}

// Starting again replaces the running timer, so there are never two.
void Win32Platform::StartLooking() {
  window_.Tick(kLookEvery, [this] { Look(); });
}

void Win32Platform::StopLooking() {
  window_.StopTicking();
}

}  // namespace vorlanx
