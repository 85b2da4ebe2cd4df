// The command line DOSBox is started with on Windows: each argument must
// come back whole from the program's own split of it.
#include "host/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
// windows.h first.
#include <shellapi.h>
#endif

namespace vorlanx {
namespace {

// One argument and its quoted form, as CommandLineToArgvW reads it back.
struct QuotingCase {
  const char* arg;     // the argument
  const char* quoted;  // its form on the command line
};
const QuotingCase kQuoting[] = {
    {"-noautoexec", "-noautoexec"},                                    // bare
    {"", "\"\""},                                                      // empty: kept as an argument
    {"MOUNT C C:\\drive", "\"MOUNT C C:\\drive\""},                    // blank: quoted, '\' plain
    {"MOUNT C \"C:\\My Drive\"", "\"MOUNT C \\\"C:\\My Drive\\\"\""},  // inner quotes escaped
    {"C:\\dir\\", "C:\\dir\\"},                                        // bare: no quote to escape
    {"a dir\\", "\"a dir\\\\\""},    // '\' before the closing quote
    {"x\\\"y", "\"x\\\\\\\"y\""},    // '\' before an inner quote
    {"tab\there", "\"tab\there\""},  // a tab is a blank
    {"a\\\\b c", "\"a\\\\b c\""},    // '\' runs with no quote after
};

TEST(WindowsCommandLine, QuotesEachArgumentSoThatItComesBackWhole) {
  for (const QuotingCase& c : kQuoting) {
    EXPECT_EQ(c.quoted, WindowsCommandLine({c.arg})) << c.arg;
  }
  EXPECT_EQ("dosbox.exe -c \"MOUNT C \\\"C:\\x y\\\"\" -c EXIT",
            WindowsCommandLine({"dosbox.exe", "-c", "MOUNT C \"C:\\x y\"", "-c", "EXIT"}));
}

#ifdef _WIN32
// Windows' own split of the command line gives every argument back.
TEST(WindowsCommandLine, WindowsSplitsItIntoTheSameArguments) {
  std::vector<std::string> args = {"C:\\Program Files\\DOSBox\\DOSBox.exe"};
  for (const QuotingCase& c : kQuoting) args.push_back(c.arg);
  const std::string line = WindowsCommandLine(args);
  const std::wstring wide(line.begin(), line.end());  // the cases are ASCII
  int n = 0;
  wchar_t** split = ::CommandLineToArgvW(wide.c_str(), &n);
  ASSERT_NE(nullptr, split);
  ASSERT_EQ(static_cast<int>(args.size()), n) << line;
  for (int i = 0; i < n; ++i) {
    const std::wstring got = split[i];
    EXPECT_EQ(args[static_cast<std::size_t>(i)], std::string(got.begin(), got.end()));
  }
  ::LocalFree(split);
}
#endif

}  // namespace
}  // namespace vorlanx
