// Whole-file byte comparison with a readable diff: both sides shown line by
// line, CR and LF and other control bytes made visible, the first differing
// line marked.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace vorlanx::test {

// Bytes made readable: CR as <CR>, LF as <LF>, other control and high bytes
// as <XX>.
inline std::string Visible(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c == '\r') {
      out += "<CR>";
    } else if (c == '\n') {
      out += "<LF>";
    } else if (c < 0x20 || c >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "<%02X>", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Splits after every LF, keeping it, so that a missing or extra line break shows.
inline std::vector<std::string> LinesOf(const std::string& bytes) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : bytes) {
    line += c;
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

inline ::testing::AssertionResult SameBytes(const std::string& expected,
                                            const std::string& actual) {
  if (expected == actual) return ::testing::AssertionSuccess();
  const std::vector<std::string> want = LinesOf(expected);
  const std::vector<std::string> got = LinesOf(actual);
  std::ostringstream diff;
  diff << "files differ (expected " << expected.size() << " bytes, got " << actual.size() << ")\n";
  const std::size_t n = want.size() > got.size() ? want.size() : got.size();
  for (std::size_t i = 0; i < n; ++i) {
    const std::string w = i < want.size() ? Visible(want[i]) : "(none)";
    const std::string g = i < got.size() ? Visible(got[i]) : "(none)";
    const char* mark = w == g ? "  " : "! ";
    diff << mark << "line " << i + 1 << "\n    expected: " << w << "\n    actual:   " << g << "\n";
  }
  return ::testing::AssertionFailure() << diff.str();
}

// Joins lines as a DOS text file does: CR LF between them, none at the end.
inline std::string DosLines(const std::vector<std::string>& lines) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) out += (i ? "\r\n" : "") + lines[i];
  return out;
}

}  // namespace vorlanx::test
