// The parameter panel's row layouts of every model family, registered by analysis code.
#pragma once

namespace orv {

// Registers the layouts once; every place that builds a parameter panel (the program at
// start, a model session, the panel's tests) calls it before the panel selects its rows.
void RegisterModelRowLayouts();

}  // namespace orv
