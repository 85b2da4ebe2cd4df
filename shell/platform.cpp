/*
 * Keeps the current Platform as a bare pointer and never deletes it.
 */
#include "shell/platform.h"

namespace vorlanx {

namespace {
Platform* current_platform = nullptr;
}

Platform& platform() { return *current_platform; }

void SetPlatform(Platform* p) { current_platform = p; }

}  // namespace vorlanx
