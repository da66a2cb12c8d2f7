/*
 * Adapts a CVesku1Doc's curve list to the navigator's ISampleCurves interface. Curves copies each
 * stored curve into a NavCurve, with the covariate as X, the trait as Y and the grouping trait as
 * the third column. RemoveCurve removes by id, and OpenCurve opens a graph window on a copy of the
 * matching record. SampleCurvesOf re-points one static adapter at the document it is given, so
 * every pointer it has returned reads the most recent document.
 */
#include "app/samplecurves.h"

#include "app/childgraph.h"
#include "framework/ui/winapp.h"
#include "sample/vesku1doc.h"

namespace orv {

std::string CurveTypeName(int type) {
    static const char* const kNames[] = {"Polynomial on intervals", "Exponent", "Logarithm", "Logistic",
                                         "Linear-Constant", "Constant-Linear", "Linear-Constant-Linear",
                                         "Normal", "Stochastic", "Growth"};
    // Type 3 gives "Logistic"; -1 and 10 both fall outside the table and give "No curve".
    return type >= 0 && type < 10 ? kNames[type] : "No curve";
}

namespace {

class CDocumentCurves : public ISampleCurves {
public:
    CVesku1Doc* m_pDoc = nullptr;

    std::vector<NavCurve> Curves() const override {
        std::vector<NavCurve> list;
        for (const auto& c : m_pDoc->m_curves.list) {
            NavCurve n;
            n.id = c->id;
            n.xKey = c->covarKey;
            n.xName = c->covarName;
            n.yKey = c->traitKey;
            n.yName = c->traitName;
            n.thirdKey = c->groupKey;
            n.thirdName = c->groupName;
            n.type = c->type;
            n.typeName = CurveTypeName(c->type);
            n.text = c->name;
            list.push_back(std::move(n));
        }
        return list;
    }

    void RemoveCurve(int32_t id) override {
        // The size is compared across Remove, so an id that matches no curve leaves the modified
        // flag as it was.
        const size_t before = m_pDoc->m_curves.list.size();
        m_pDoc->m_curves.Remove(id);
        // A curve that went (by Delete or because its trait is gone) is a change to be saved.
        if (m_pDoc->m_curves.list.size() != before) m_pDoc->SetModifiedFlag(true);
    }

    void OpenCurve(int32_t id, int left, int top, int right, int bottom) override {
        for (const auto& c : m_pDoc->m_curves.list) {
            if (c->id != id) continue;
            // The record may go while the window opens (a purge): the window takes a copy.
            const CGraphDat curve = *c;
            // setGeometry takes a width and a height, so the corners 10, 20, 410, 320 become 400
            // by 300 at 10, 20; if the window fails to open, nothing is resized.
            if (CChildGraph* graph = OpenStoredCurve(*m_pDoc, curve, AfxGetMainWnd()))
                graph->setGeometry(left, top, right - left, bottom - top);
            // Only the first curve with the id is opened.
            return;
        }
    }
};

}  // namespace

ISampleCurves* SampleCurvesOf(CVesku1Doc& doc) {
    static CDocumentCurves curves;
    curves.m_pDoc = &doc;
    return &curves;
}

}  // namespace orv
