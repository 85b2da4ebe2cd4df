/*
 * Serves the command line from two sources: the archiver table for the words --target takes, and
 * the option and exit-status tables for --help. TargetKind and TargetWords share one filter and
 * one extension rule, so the words listed are those accepted. Both help builders lay out a label
 * first and pass its width to Wrapped as the indent of the text.
 */
#include "cli/options.h"

#include <algorithm>
#include <cstddef>

#include "platform/text.h"

namespace vorlanx::cli {

namespace {

// The column the options' texts begin in, in --help.
constexpr std::size_t kTextColumn = 21;
constexpr std::size_t kWidth = 79;

}  // namespace

namespace {

// A kind the batch can make, and the extension of what it makes, "" when
// none.
bool Makeable(const Archiver& a) {
  // Callers test this before they read `word`, which may be null.
  return a.target && a.word != nullptr && a.creation[0].program != nullptr;
}
std::string MadeExtension(const Archiver& a) {
  return a.makes[0] != nullptr ? std::string(a.makes[0] + 1) : std::string();
}

}  // namespace

ArchiveKind TargetKind(const std::string& word) {
  for (const Archiver& a : Archivers()) {
    if (Makeable(a) && SameIgnoringCase(word, a.word)) return a.kind;
  }
  // A second pass, so that a kind's word beats an extension of an earlier kind.
  for (const Archiver& a : Archivers()) {
    // Without the empty test, an empty `word` would match a kind that makes nothing.
    if (Makeable(a) && !MadeExtension(a).empty() && SameIgnoringCase(word, MadeExtension(a))) {
      return a.kind;
    }
  }
  return NOT_AN_ARCHIVE;
}

std::vector<std::string> TargetWords() {
  std::vector<std::string> words;
  for (const Archiver& a : Archivers()) {
    if (Makeable(a)) words.emplace_back(a.word);
  }
  for (const Archiver& a : Archivers()) {
    const std::string ext = MadeExtension(a);
    if (Makeable(a) && !ext.empty() && std::find(words.begin(), words.end(), ext) == words.end()) {
      words.push_back(ext);
    }
  }
  return words;
}

std::string Wrapped(const std::string& text, std::size_t width, std::size_t indent) {
  std::string out;
  std::size_t column = indent;
  std::size_t at = 0;
  bool line_begun = false;  // a word stands on the line
  while (at < text.size()) {
    std::size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    const std::size_t length = end - at;
    // The 1 is the blank before the word. With width 10 and indent 4, "abc de fgh" reaches column
    // 10 after "de", so "fgh" starts a new line.
    if (line_begun && column + 1 + length > width) {
      out += '\n';
      out.append(indent, ' ');
      column = indent;
    } else if (line_begun) {
      out += ' ';
      ++column;
    }
    line_begun = true;
    out.append(text, at, length);
    column += length;
    at = end + 1;
  }
  return out;
}

std::string OptionLabel(const Option& option) {
  std::string label = option.short_name;
  if (!label.empty()) label += ", ";
  label += option.name;
  if (*option.value) (label += ' ') += option.value;
  return label;
}

std::string OptionsHelp() {
  std::string out;
  for (const Option& o : kOptions) {
    std::string line = "  " + OptionLabel(o);
    // Keeps two blanks or more before the text: a 19-character label is padded to 21, a
    // 20-character one gets its own line.
    if (line.size() + 1 >= kTextColumn) {
      out += line;
      out += '\n';
      line.clear();
    }
    line.resize(kTextColumn, ' ');
    line += Wrapped(o.text, kWidth, kTextColumn);
    out += line;
    out += '\n';
  }
  return out;
}

std::string ExitStatusHelp() {
  std::string out;
  for (const ExitStatus& e : kExitStatuses) {
    std::string line = "  " + std::to_string(e.code) + "  ";
    // A one-digit code gives an indent of 5.
    line += Wrapped(e.text, kWidth, line.size());
    out += line;
    out += '\n';
  }
  return out;
}

}  // namespace vorlanx::cli
