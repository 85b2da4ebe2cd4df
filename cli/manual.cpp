// vorlanx_manual: makes what is written once in cli/options.h into the
// forms other places need, so that none of them is kept by hand.
//   vorlanx_manual man SOURCE OUTDIR VERSION   the manual pages of SOURCE (MANUAL.roff)
//   vorlanx_manual completion OUT              the bash completion of vorlanx-drop
//   vorlanx_manual readme README [--update]    checks (or brings up to date) the
//                                              README's tables of options and exit statuses
#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/options.h"

namespace vorlanx::cli {
namespace {

bool ReadText(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  text = s.str();
  return true;
}

bool WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out.flush());
}

// A table's text as a sentence: its first letter in capitals, a full stop.
std::string Sentence(const char* text) {
  std::string s = text;
  if (!s.empty()) s[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
  return s + ".";
}

// Text for roff: backslashes as \e, and a '-' that begins a word, or
// follows one, as the minus sign options are written with.
std::string Roff(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-' && (i == 0 || text[i - 1] == ' ' || text[i - 1] == '-' ||
                            text[i - 1] == '(' || text[i - 1] == '\\')) {
      out += "\\-";
    } else {
      out += c;
    }
  }
  // A line that begins with a dot or an apostrophe would be a request.
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
  return out;
}

std::string OptionsRoff() {
  std::string out;
  for (const Option& o : kOptions) {
    out += ".TP\n";
    if (*o.short_name) (out += "\\fB") += Roff(o.short_name) + "\\fR, ";
    (out += "\\fB") += Roff(o.name) + "\\fR";
    if (*o.value) (out += " \\fI") += std::string(o.value) + "\\fR";
    out += '\n';
    out += Roff(Sentence(o.text)) + '\n';
  }
  if (!out.empty()) out.pop_back();
  return out;
}

std::string ExitStatusRoff() {
  std::string out;
  for (const ExitStatus& e : kExitStatuses) {
    out += ".TP\n.B " + std::to_string(e.code) + '\n' + Roff(Sentence(e.text)) + '\n';
  }
  if (!out.empty()) out.pop_back();
  return out;
}

std::string Targets() {
  std::string out;
  for (const std::string& w : TargetWords()) (out += out.empty() ? "" : ", ") += w;
  return out;
}

void ReplaceAll(std::string& text, const std::string& what, const std::string& with) {
  for (std::size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += with.size()) {
    text.replace(at, what.size(), with);
  }
}

// Writes each page of `source` ("..." page NAME" lines begin them) into
// `outdir`, the placeholders filled.
int Man(const std::string& source, const std::string& outdir, const std::string& version) {
  std::string text;
  if (!ReadText(source, text)) {
    std::fprintf(stderr, "vorlanx_manual: cannot read %s\n", source.c_str());
    return 1;
  }
  ReplaceAll(text, "@VERSION@", version);
  ReplaceAll(text, "@OPTIONS@", OptionsRoff());
  ReplaceAll(text, "@EXIT_STATUS@", ExitStatusRoff());
  ReplaceAll(text, "@TARGETS@", Targets());
  const std::string marker = "\n.\\\" page ";
  std::size_t at = text.find(marker);
  if (at == std::string::npos) {
    std::fprintf(stderr, "vorlanx_manual: %s holds no page\n", source.c_str());
    return 1;
  }
  while (at != std::string::npos) {
    const std::size_t name_at = at + marker.size();  // `at` is the line break before it
    const std::size_t line_end = text.find('\n', name_at);
    const std::string name = text.substr(name_at, line_end - name_at);
    const std::size_t next = text.find(marker, line_end);
    const std::string page =
        text.substr(line_end + 1, next == std::string::npos ? std::string::npos : next - line_end);
    if (!WriteText(outdir + "/" + name, page)) {
      std::fprintf(stderr, "vorlanx_manual: cannot write %s/%s\n", outdir.c_str(), name.c_str());
      return 1;
    }
    at = next;
  }
  return 0;
}

int Completion(const std::string& out) {
  std::string options;
  std::string files;  // options followed by a host file
  std::string other;  // options followed by a value that is no file
  for (const Option& o : kOptions) {
    for (const char* name : {o.short_name, o.name}) {
      if (!*name) continue;
      (options += options.empty() ? "" : " ") += name;
      if (!*o.value) continue;
      std::string& list = std::string(o.completes) == "file" ? files : other;
      (list += list.empty() ? "" : "|") += name;
    }
  }
  std::string targets;
  for (const std::string& w : TargetWords()) (targets += targets.empty() ? "" : " ") += w;
  std::string text =
      "# bash completion for vorlanx-drop: its options, the kinds --target takes, and files.\n"
      "# Made from the program's table of options by vorlanx_manual.\n"
      "_vorlanx_drop() {\n"
      "  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
      "  COMPREPLY=()\n"
      "  case $prev in\n"
      "    " +
      files +
      ")\n"
      "      mapfile -t COMPREPLY < <(compgen -f -- \"$cur\")\n"
      "      return ;;\n"
      "    --target)\n"
      "      mapfile -t COMPREPLY < <(compgen -W \"" +
      targets +
      "\" -- \"${cur^^}\")\n"
      "      return ;;\n"
      "    " +
      other +
      ")\n"
      "      return ;;\n"
      "  esac\n"
      "  if [[ $cur == -* ]]; then\n"
      "    mapfile -t COMPREPLY < <(compgen -W \"" +
      options +
      "\" -- \"$cur\")\n"
      "    return\n"
      "  fi\n"
      "  mapfile -t COMPREPLY < <(compgen -f -- \"$cur\")\n"
      "}\n"
      "complete -o filenames -F _vorlanx_drop vorlanx-drop\n";
  if (!WriteText(out, text)) {
    std::fprintf(stderr, "vorlanx_manual: cannot write %s\n", out.c_str());
    return 1;
  }
  return 0;
}

// A table cell: '|' escaped, as Markdown reads it.
std::string Cell(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '|') out += '\\';
    out += c;
  }
  return out;
}

std::string OptionsMarkdown() {
  std::string out = "| option | what it does |\n|---|---|\n";
  for (const Option& o : kOptions) {
    // Piece by piece: GCC 12 at -O3 warns of a chain of + (-Wrestrict).
    out += "| ";
    if (*o.short_name) ((out += '`') += o.short_name) += "`, ";
    (out += '`') += o.name;
    if (*o.value) (out += ' ') += o.value;
    ((out += "` | ") += Cell(o.text)) += " |\n";
  }
  return out;
}

std::string ExitStatusMarkdown() {
  std::string out = "| status | meaning |\n|---|---|\n";
  for (const ExitStatus& e : kExitStatuses) {
    ((((out += "| ") += std::to_string(e.code)) += " | ") += Cell(e.text)) += " |\n";
  }
  return out;
}

// The README with each generated block (between "<!-- NAME -->" and
// "<!-- /NAME -->") made anew; false when a block's marks are missing.
bool FillReadme(std::string& text) {
  const struct {
    const char* name;
    std::string body;
  } blocks[] = {{"options", OptionsMarkdown()}, {"exit statuses", ExitStatusMarkdown()}};
  for (const auto& b : blocks) {
    const std::string open = std::string("<!-- ") + b.name + " -->\n";
    const std::string close = std::string("<!-- /") + b.name + " -->";
    const std::size_t from = text.find(open);
    const std::size_t to = text.find(close);
    if (from == std::string::npos || to == std::string::npos || to < from) {
      std::fprintf(stderr, "vorlanx_manual: the README lacks %s...%s\n", open.c_str(),
                   close.c_str());
      return false;
    }
    text.replace(from + open.size(), to - from - open.size(), b.body);
  }
  return true;
}

int Readme(const std::string& path, bool update) {
  std::string text;
  if (!ReadText(path, text)) {
    std::fprintf(stderr, "vorlanx_manual: cannot read %s\n", path.c_str());
    return 1;
  }
  std::string made = text;
  if (!FillReadme(made)) return 1;
  if (made == text) return 0;
  if (update) return WriteText(path, made) ? 0 : 1;
  std::fprintf(stderr,
               "vorlanx_manual: the README's tables differ from cli/options.h; bring them up to "
               "date with: vorlanx_manual readme %s --update\n",
               path.c_str());
  return 1;
}

int Main(const std::vector<std::string>& args) {
  if (args.size() == 4 && args[0] == "man") return Man(args[1], args[2], args[3]);
  if (args.size() == 2 && args[0] == "completion") return Completion(args[1]);
  if ((args.size() == 2 || (args.size() == 3 && args[2] == "--update")) && args[0] == "readme") {
    return Readme(args[1], args.size() == 3);
  }
  std::fputs(
      "usage: vorlanx_manual man SOURCE OUTDIR VERSION\n"
      "       vorlanx_manual completion OUT\n"
      "       vorlanx_manual readme README [--update]\n",
      stderr);
  return 2;
}

}  // namespace
}  // namespace vorlanx::cli

int main(int argc, char** argv) {
  return vorlanx::cli::Main(std::vector<std::string>(argv + 1, argv + argc));
}
