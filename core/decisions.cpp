#include "core/decisions.h"

#include <cstddef>
#include <iterator>

namespace vorlanx {

static_assert(std::size(kDecisionNames) ==
                  static_cast<std::size_t>(Decision::kProgramOfTheBatch) + 1,
              "every decision has a name");

// NameOf looks a decision up by its number.
constexpr bool InEnumOrder() {
  for (std::size_t i = 0; i < std::size(kDecisionNames); ++i) {
    if (static_cast<std::size_t>(kDecisionNames[i].decision) != i) return false;
  }
  return true;
}
static_assert(InEnumOrder(), "the names are in the order of the decisions");

const DecisionName& NameOf(Decision decision) {
  return kDecisionNames[static_cast<std::size_t>(decision)];
}

std::string DecisionLine(const FileDecision& d) {
  const DecisionName& name = NameOf(d.decision);
  std::string line;
  line.reserve(48 + d.path.size() + d.why.size());
  line += name.verb;
  if (*name.word) (line += ' ') += name.word;
  if (!d.kind.empty()) (line += ' ') += d.kind;
  if (d.decision == Decision::kConvert) (line += " -> ") += d.target;
  (line += ' ') += d.path;
  if (!d.why.empty()) {
    // A refused name's reason follows a colon; another decision's note is
    // set apart in parentheses.
    if (d.decision == Decision::kRefusedName) {
      (line += ": ") += d.why;
    } else {
      ((line += " (") += d.why) += ')';
    }
  }
  return line;
}

}  // namespace vorlanx
