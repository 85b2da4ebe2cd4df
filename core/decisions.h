// The names of the drop's decisions, and the one line that tells a
// decision, as front ends show it:
//
//   convert PKZIP2 -> ARJ C:\IN\DEMO.ZIP
//   skip not-an-archive C:\IN\README.TXT
//   skip not-on-conversion-list PKZIP1 C:\IN\OLD.ZIP
//   skip refused-name IN/long name.zip: "long name.zip" is not a DOS name ...
#pragma once

#include <string>

#include "platform/platform.h"

namespace vorlanx {

struct DecisionName {
  Decision decision;
  const char* verb;  // "convert" or "skip"
  const char* word;  // why, as one word ("" for a conversion)
  const char* hint;  // why, for the user ("" for a conversion)
};

// Every decision with its name, in the order of the Decision enum.
inline constexpr DecisionName kDecisionNames[] = {
    {Decision::kConvert, "convert", "", ""},
    {Decision::kRefusedName, "skip", "refused-name", "its path cannot be a DOS path on drive C:"},
    {Decision::kCannotOpen, "skip", "cannot-open", "it cannot be opened"},
    {Decision::kNotAnArchive, "skip", "not-an-archive", "no archiver's kind was recognised"},
    {Decision::kNotOnConversionList, "skip", "not-on-conversion-list",
     "its kind is not on the CONVERT line of VORLANX.CFG"},
    {Decision::kCannotExtract, "skip", "cannot-be-extracted",
     "the batch cannot extract its kind (HA, RAR)"},
    {Decision::kNoTarget, "skip", "no-target",
     "the ARCHIVE line of VORLANX.CFG names no kind that can be made"},
    {Decision::kMaximumCompression, "skip", "maximum-compression-kept",
     "it was made with maximum compression already (MAKE ZIP)"},
    {Decision::kExecutable, "skip", "executable",
     "it is an executable, and VORLANX.CFG does not say YES EXECUTABLES"},
    {Decision::kStamped, "skip", "authenticity-stamp-kept",
     "it carries an authenticity stamp, and VORLANX.CFG does not say YES BREAK AV"},
    {Decision::kNoExtension, "skip", "no-extension", "its name has no extension"},
    {Decision::kNewArchiveTaken, "skip", "new-archive-taken",
     "its new archive would land on another file"},
    {Decision::kFolderInTheWay, "skip", "work-folder-in-the-way",
     "something stands where its work folder belongs"},
};

// The name of a decision.
const DecisionName& NameOf(Decision decision);

// The line that tells `d`: the verb, the reason's word, the kind (with the
// target for a conversion) and the path; a refused name adds its reason.
std::string DecisionLine(const FileDecision& d);

}  // namespace vorlanx
