// Probe of the build's portability rule: a POSIX header in portable code.
#include <unistd.h>

#include <string>
