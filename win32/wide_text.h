// The program's text is UTF-8; the Win32 API's is UTF-16. Conversions at
// the calls into the window system, in one place.
#pragma once

#include <string>

namespace vorlanx {

std::wstring Wide(const std::string& utf8);
std::string Utf8(const std::wstring& wide);

}  // namespace vorlanx
