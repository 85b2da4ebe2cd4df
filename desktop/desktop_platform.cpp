#include "desktop/desktop_platform.h"

#include "host/dosbox.h"

namespace vorlanx {

DesktopPlatform::DesktopPlatform(PlatformSettings settings)
    : HostPlatform(settings.drive_c), settings_(std::move(settings)), window_(FileSystem()) {
  SetDosPrograms(settings_.dos_path, DosToolsDir());
}

}  // namespace vorlanx
