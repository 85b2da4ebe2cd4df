// Probe of the build's include rule: a path that climbs out of the folder
// into a higher layer, which the compiler would find next to this file.
#include "../app/session.h"
