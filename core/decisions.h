// The names of the drop's decisions, and the one line that tells a
// decision, as front ends show it:
//
//   convert PKZIP2 -> ARJ C:\IN\DEMO.ZIP
//   skip not-an-archive C:\IN\README.TXT
//   skip not-on-conversion-list PKZIP1 C:\IN\OLD.ZIP
//   skip refused-name IN/long name.zip: "long name.zip" is not a DOS name ...
#pragma once

#include <string>

#include "archivers/archivers.h"
#include "platform/platform.h"

namespace vorlanx {

struct DecisionName {
  Decision decision;
  const char* verb;  // "convert" or "skip"
  const char* word;  // why, as one word ("" for a conversion)
  const char* hint;  // why, for the user ("" for a conversion)
};

// The hint of kCannotExtract names the kinds the archiver table has no
// extraction for.
inline constexpr auto kCannotExtractHint =
    WithKindsThatCannotBeExtracted<64>("a kind the batch cannot extract (", ")");

// Every decision with its name, in the order of the Decision enum.
inline constexpr DecisionName kDecisionNames[] = {
    {Decision::kConvert, "convert", "", ""},
    {Decision::kRefusedName, "skip", "refused-name", "refused, for the reason given with it"},
    {Decision::kCannotOpen, "skip", "cannot-open", "could not be opened"},
    {Decision::kNotAnArchive, "skip", "not-an-archive", "not an archive of a kind Vorlanx knows"},
    {Decision::kNotOnConversionList, "skip", "not-on-conversion-list",
     "kind not on the CONVERT line of VORLANX.CFG"},
    {Decision::kCannotExtract, "skip", "cannot-be-extracted", kCannotExtractHint.text},
    {Decision::kNoTarget, "skip", "no-target",
     "no target: the ARCHIVE line of VORLANX.CFG names no kind that can be made"},
    {Decision::kMaximumCompression, "skip", "maximum-compression-kept",
     "made with maximum compression already (YES MAKE ZIP)"},
    {Decision::kExecutable, "skip", "executable",
     "executable, and VORLANX.CFG does not say YES EXECUTABLES"},
    {Decision::kStamped, "skip", "authenticity-stamp-kept",
     "authenticity stamp kept: VORLANX.CFG does not say YES BREAK AV"},
    {Decision::kNoExtension, "skip", "no-extension", "name without an extension"},
    {Decision::kNewArchiveTaken, "skip", "new-archive-taken",
     "new archive would land on another file"},
    {Decision::kProgramOfTheBatch, "skip", "program-of-the-batch",
     "a program the batch runs (an archiver, the scanner or MOVE)"},
};

// The name of a decision.
const DecisionName& NameOf(Decision decision);

// The line that tells `d`: the verb, the reason's word, the kind (with the
// target for a conversion) and the path; a refused name adds its reason,
// a file that is no archive what it is instead when that is known:
//
//   skip not-an-archive C:\IN\BIG.ZIP (a ZIP of version 4.5, which DOS archivers cannot read)
std::string DecisionLine(const FileDecision& d);

}  // namespace vorlanx
