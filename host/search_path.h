// The host's PATH: where host programs (DOSBox among them) are searched for.
#pragma once

#include <string>
#include <vector>

namespace vorlanx {

// The directories of the host's PATH variable, in their order; an empty
// entry stands for the working directory, as the shell reads it.
std::vector<std::string> HostPathDirectories();

// The directory of the running program's executable ("" when the system
// does not tell): what it ships with lies beside it.
std::string ProgramDirectory();

// The host path of the executable `program` (DOSBox's): itself when it
// holds a '/', else the first on the PATH; "" when there is none.
std::string FindExecutable(const std::string& program);

}  // namespace vorlanx
