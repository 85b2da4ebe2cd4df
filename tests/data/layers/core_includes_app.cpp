// Probe of the build's layer rule: the conversion run's code may not see the
// start-up's headers, which lie a layer above it. Compiled with the core
// layer's view this must fail; with the app layer's view it compiles.
#include "app/session.h"
