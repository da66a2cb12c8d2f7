// The navigator's view of a sample's results tables: the document's Arch_tables listed and
// removed through the tree's interface.
#pragma once
#include "app/navtree.h"

namespace orv {

class CVesku1Doc;

// The tables of doc (one adapter, re-bound on every call; the tree asks on the UI thread).
ISampleTables* SampleTablesOf(CVesku1Doc& doc);

}  // namespace orv
