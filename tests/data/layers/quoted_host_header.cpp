// Probe of the build's include rule: a host header named in quotes, which
// the compiler would find on the system path all the same.
#include "unistd.h"
