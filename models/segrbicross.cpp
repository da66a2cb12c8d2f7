#include "models/segrbicross.h"

namespace orv {

// The logic over a control map; the window's dialog instantiates it over its own base.
template class CSegrBiCross<CSegrModel>;
template class CBivarTraitPane<CSegrModel>;
template class CBivarLDPane<CSegrModel>;

}  // namespace orv
