// The bundled marker example as a user starts with it: examples/markers.smp opened,
// Analysis/Serial Analysis making its marker set, and the map examples/markers_map.txt read
// by the import engine in positions mode (Serial/Markers/Import positions).
#pragma once
#include <gtest/gtest.h>

#include "app/markersetview.h"
#include "app/vesku1app.h"
#include "framework/ui/multidoctemplate.h"
#include "res/resource.h"
#include "sample/import_assignment.h"
#include "sample/import_reader.h"
#include "simul/markersetdoc.h"
#include "tests/app/app_fixture.h"
#include "tests/common/test_files.h"

namespace orv_simtest {

using namespace orv;

// The example sample opened and its marker set made (null, with a test failure, otherwise).
inline CMarkerSetDoc* OpenExampleMarkerSet(CVesku1App& app, CVesku1Doc** sample = nullptr) {
    auto* smp = dynamic_cast<CVesku1Doc*>(app.OpenDocumentFile(orv_test::ExampleCopy("markers.smp")));
    EXPECT_NE(smp, nullptr);
    if (smp == nullptr) return nullptr;
    if (sample != nullptr) *sample = smp;
    orv_apptest::Pump();
    app.OnCmdMsg(res::ID_SERIAL_ANALYSIS, CN_COMMAND, nullptr, nullptr);
    orv_apptest::Pump();
    const auto& sets = app.GetDocTemplate(2)->GetDocuments();
    EXPECT_EQ(sets.size(), 1u);
    auto* set = sets.size() == 1 ? dynamic_cast<CMarkerSetDoc*>(sets[0]) : nullptr;
    EXPECT_NE(set, nullptr);
    EXPECT_NE(set != nullptr ? dynamic_cast<CMarkerSetView*>(set->m_pView) : nullptr, nullptr);
    return set;
}

// The example's map imported into the set: the import's result (0 done), -1 when the file
// could not be begun.
inline int32_t ImportExampleMap(CMarkerSetDoc& set) {
    CImportSession session;
    session.keyMode = -1;
    session.markerMap = &set;
    if (!BeginImport(set, session, orv_test::ExampleCopy("markers_map.txt"))) return -1;
    CImportAssignment::Init(set, session);
    CImportAssignment::SetFirstRow(session, 2);
    session.roles = {7, 8, 9};
    return CImportAssignment::Run(set, session);
}

}  // namespace orv_simtest
