// The panel's rows are laid out by the model families; every test binary linking them
// sees them registered, as the program registers them at start.
#include "models/rowlayouts.h"

namespace {
const bool kRowLayoutsRegistered = (orv::RegisterModelRowLayouts(), true);
}  // namespace
