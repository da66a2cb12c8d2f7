// The sample view's staged model and the application's maximisation flag as the optimiser
// and the run protocol see them.
#include "app_fixture.h"
#include "optim/runprotocol.h"

namespace {

using namespace orv_apptest;

class AppModelStaging : public AppTest {};

TEST_F(AppModelStaging, ViewStagesForItsDocumentAndTheFlagIsTheProtocols) {
    ASSERT_TRUE(Start());
    orv::CVesku1View* view = ActiveView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->m_staging.doc, view->GetDocument());
    EXPECT_EQ(view->m_staging.variantLoaded, 0);
    EXPECT_EQ(view->m_staging.activePanel, nullptr);
    for (const orv::ParamDef& d : view->m_staging.params) EXPECT_EQ(d.position, -1);

    // The application's flag is the one a panel's Run sets and its end handler clears.
    orv::g_bMaximizing.store(1);
    EXPECT_EQ(m_app->m_bMaximizing.load(), 1);
    m_app->m_bMaximizing = 0;
    EXPECT_EQ(orv::g_bMaximizing.load(), 0);
}

}  // namespace
