// The marker-set run on its worker thread while this thread plays the windows: it runs what
// the worker queues, paints the results tables and rebuilds the tree from the document's
// lists as a window would (under the records' lock), and cancels the run, or closes it, in the
// middle. Meant to be clean under ThreadSanitizer (-DORV_TSAN=ON): the worker changes what the
// windows read only on this thread or under the lock.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "serial/records.h"
#include "simul/simcommands.h"
#include "tests/simul/markersetloop_fixture.h"

namespace {

using namespace orv;
using namespace orv::markersetrun_test;

class MarkerSetRunTsan : public MarkerSetRunFixture {
protected:
    // What a window reads of the document while the run works.
    size_t PaintAndRebuild() {
        size_t cells = 0;
        {
            auto lock = LockRecords(*doc);
            for (const CSeance* s : {&doc->seance, &doc->traitSeance})
                for (const auto& it : s->iterations)
                    for (const auto& r : it->results) cells += r->values.size() + r->label.size();
            for (const auto& m : doc->computeModels) cells += static_cast<size_t>(m->nReplicates);
        }
        for (const auto& m : doc->markerList) cells += m->m_strName.size();
        for (const auto& t : doc->traitEntries) cells += t->m_strName.size();
        for (const auto& t : doc->traitList) cells += t->m_strName.size();
        return cells;
    }
    markersettest::FakeSourceHost sources;
};

TEST_F(MarkerSetRunTsan, CancelledOrClosedMidway) {
    enum End { kCancel, kClose };
    for (End end : {kCancel, kClose}) {
        Fresh();
        sources.open = {src.get()};
        doc->sourceHost = &sources;
        AddModel(*doc, doc->traitModelList, kSerialVarianceComponents, kCodeVarComp, "Trait");
        AddModel(*doc, doc->computeModels, kSerialVarianceComponents, kCodeVarComp, "Trait");
        auto run = std::make_unique<ScriptedSetRun>(*doc, host);
        std::atomic<int> calls{0};
        run->optimiser = [&calls](COptim& o) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            o.m_lnL = -1.0;
            ++calls;
            return 0;
        };
        ASSERT_EQ(run->StartMarkerSet(), CSerialRun::kStarted) << end;
        EXPECT_EQ(src->m_bSerialRunning.load(), 1);
        size_t painted = 0;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (calls.load() < 4 && std::chrono::steady_clock::now() < until) {
            host.ProcessPending();
            painted += PaintAndRebuild();
        }
        EXPECT_GE(calls.load(), 4) << end;
        if (end == kCancel) {
            run->Cancel();
            run->Join();
            EXPECT_EQ(host.Count(kMsgSimulationStopped) + host.Count(kMsgSimulationFinished), 1) << end;
        } else {
            run.reset();  // the window closes: its run is cancelled and waited for
        }
        host.ProcessPending();
        EXPECT_GT(painted, 0u);
        EXPECT_EQ(g_bSimulRunning.load(), 0) << end;
        EXPECT_EQ(doc->runningMark.load(), 0) << end;
        EXPECT_EQ(src->m_bSerialRunning.load(), 0) << end;
        // The cases stored before the end stay, in order, each with its one result.
        EXPECT_EQ(doc->traitSeance.nIterations, 2) << end;
        EXPECT_LT(doc->seance.nIterations, 6) << end;
        for (const auto& it : doc->seance.iterations) EXPECT_EQ(it->results.size(), 1u) << end;
        doc->sourceHost = nullptr;
    }
}

}  // namespace
