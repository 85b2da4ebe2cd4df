// Probe of the build's layer graph: the host layer uses the port and the
// conversion run, not the configuration reader, though it lies above it.
#include "config/configuration.h"
