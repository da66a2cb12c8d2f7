// A sample window that closes takes its sample's inputs out of the statistics kernel, and
// only those.
#include "app_fixture.h"
#include "app/childfrm.h"
#include "sample/marker_tables.h"
#include "stats/kernel.h"
#include "tests/sample/smp_fixture.h"

namespace {

using namespace orv_apptest;

class AppSampleKernel : public AppTest {};

TEST_F(AppSampleKernel, ClosingASampleReleasesOnlyItsOwnInputs) {
    ASSERT_TRUE(Start());
    orv::CVesku1View* a = OpenSample([](orv::CVesku1Doc& doc) { orv::smptest::MakeTraitSample(doc); });
    orv::CVesku1View* b = OpenSample([](orv::CVesku1Doc& doc) { orv::smptest::MakeTraitSample(doc); });
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Each sample publishes marker tables for trait 4 into the kernel's globals, b after a.
    a->PrepareMarkerTables(*a->GetDocument()->GetTrait(4));
    b->PrepareMarkerTables(*b->GetDocument()->GetTrait(4));  // b published last
    auto* frameA = dynamic_cast<orv::CChildFrame1*>(a->GetDocument()->m_pFrame);
    auto* frameB = dynamic_cast<orv::CChildFrame1*>(b->GetDocument()->m_pFrame);
    ASSERT_NE(frameA, nullptr);
    ASSERT_NE(frameB, nullptr);
    // Closing a must leave the globals b published in place, and BuildNuclearFamilies must still
    // work on them.
    frameA->OnClose();
    Pump();
    EXPECT_NE(orv::g_pMarkerGenotypes, nullptr);
    EXPECT_NE(orv::g_pGenotypeTransmission, nullptr);
    EXPECT_NE(orv::g_pPedigreeStart, nullptr);
    orv::BuildNuclearFamilies();  // b's sample is still whole
    // Closing b, the last publisher, must null each global checked below; ReleaseKernel is still
    // called afterwards.
    frameB->OnClose();
    Pump();
    EXPECT_EQ(orv::g_pMarkerGenotypes, nullptr);
    EXPECT_EQ(orv::g_ppPhenotypeGenotypes, nullptr);
    EXPECT_EQ(orv::g_pGenotypeTransmission, nullptr);
    EXPECT_EQ(orv::g_pPedigreeStart, nullptr);
    EXPECT_EQ(orv::g_pCurrentLoci, nullptr);
    orv::ReleaseKernel();
}

}  // namespace
