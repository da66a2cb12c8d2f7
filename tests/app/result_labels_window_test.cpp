// The results-table window draws a label's superscript and subscript apart: the drawing of a
// TDT table (chi squared Q2, R squared 1 and 2, sigma squared 0 and 1) and of a
// variance-component table (sigma squared AD ... DO) is recorded, and every label's two
// scripts sit beside each other, the superscript first and higher, never on the same
// pixels. Pictures of both tables are written for a person to look at.
#include <QDir>

#include "app/strviev.h"
#include "framework/core/dc.h"
#include "results/archtables.h"
#include "results/ui/childtable.h"
#include "sheet_fixture.h"

namespace {

using namespace orv_apptest;

struct Placed {
    std::string text;
    orv::CRect box;
};

bool Intersect(const orv::CRect& a, const orv::CRect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The texts drawn in the scripts' font, in drawing order, with the boxes they cover.
std::vector<Placed> ScriptTexts(const orv::CRecordingDC& dc) {
    std::vector<Placed> out;
    orv::LogFont font;
    const orv::LogFont script = orv::TableScriptFont();
    for (const orv::DcOp& op : dc.Ops()) {
        if (op.name == "SelectFont") {
            font = orv::LogFont{};
            font.height = op.args[0];
            font.width = op.args[1];
            font.faceName = op.text;
        } else if (op.name == "TextOut" && font.faceName == script.faceName && font.height == script.height) {
            const orv::CSize e = orv::RecordingTextExtent(font, op.text);
            out.push_back({op.text, {op.args[0], op.args[1], op.args[0] + e.cx, op.args[1] + e.cy}});
        }
    }
    return out;
}

class ResultLabels : public SheetTest {
protected:
    orv::Arch_tables& AddTable(orv::CVesku1Doc& doc, int32_t type, const std::string& name) {
        auto t = std::make_unique<orv::Arch_tables>();
        t->SetDocument(&doc);
        t->SetName(name);
        t->SetTraitName("Height");
        t->SetCovariateText("Age");
        t->m_nType = type;
        orv::Arch_tables& table = *orv::AppendTable(doc, std::move(t));
        table.m_variants.push_back(std::make_unique<orv::Arch_column>());
        orv::Arch_column& v = *table.m_variants.back();
        v.SetName("V1");
        v.m_settings[8] = type;
        v.m_links.fill(-1);
        v.m_estimate.fill(1);
        v.m_fLogLikelihood = -100.5f;
        if (type == 3) {
            for (int k = 0; k < 21; ++k) {
                v.m_flags60[static_cast<size_t>(k)] = 1;
                v.m_values60[static_cast<size_t>(k)] = 0.125 * (k + 1);
            }
        } else {
            // The mean and the seven variance components.
            for (int r = 50; r <= 59; ++r) v.m_rows[static_cast<size_t>(r)].position = 0;
            for (int k = 0; k < 10; ++k) v.m_values60[static_cast<size_t>(k)] = 0.5 * (k + 1);
        }
        return table;
    }
    orv::CChildTable* Open(orv::CVesku1View* view, const std::string& name) {
        orv::CSTrViev* tree = nullptr;
        for (orv::CView* v : view->GetParentFrame()->GetViews())
            if (auto* t = dynamic_cast<orv::CSTrViev*>(v)) tree = t;
        if (tree == nullptr) return nullptr;
        tree->BuildTree();
        const orv::NavNode* node = tree->m_model.root.Find([&](const orv::NavNode& n) {
            return n.kind == orv::NavKind::Table && (n.text == name || n.text.rfind(name + "-", 0) == 0);
        });
        if (node == nullptr) return nullptr;
        tree->OpenNode(node);
        Pump();
        for (auto it = view->GetDocument()->childWindows.rbegin(); it != view->GetDocument()->childWindows.rend(); ++it)
            if (auto* w = dynamic_cast<orv::CChildTable*>(*it)) return w;
        return nullptr;
    }
};

TEST_F(ResultLabels, TableWindowDrawsSuperscriptAndSubscriptApart) {
    orv::CVesku1View* view = OpenTraitSample();
    ASSERT_NE(view, nullptr);
    struct Case {
        int32_t type;
        const char* name;
        const char* picture;
        int both;  // labels with a superscript and a subscript
    };
    const Case cases[] = {{3, "TDT", "tdt_labels.png", 5}, {9, "VC", "vc_labels.png", 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AddTable(*view->GetDocument(), c.type, c.name);
        orv::CChildTable* w = Open(view, c.name);
        ASSERT_NE(w, nullptr);
        orv::CRecordingDC dc;
        w->Draw(dc);
        const std::vector<Placed> scripts = ScriptTexts(dc);
        const orv::CTableGrid& g = w->Grid();
        int pairs = 0;
        size_t at = 0;
        for (int row : g.ShownRowList()) {
            const orv::RowLabel& l = g.labels[static_cast<size_t>(row)];
            if (l.superscript.empty() && l.subscript.empty()) continue;
            std::vector<Placed> mine;
            for (int n = (l.superscript.empty() ? 0 : 1) + (l.subscript.empty() ? 0 : 1); n > 0 && at < scripts.size(); --n)
                mine.push_back(scripts[at++]);
            if (l.superscript.empty() || l.subscript.empty()) continue;
            SCOPED_TRACE(l.symbol + "^" + l.superscript + "_" + l.subscript);
            ASSERT_EQ(mine.size(), 2u);
            EXPECT_EQ(mine[0].text, l.superscript);
            EXPECT_EQ(mine[1].text, l.subscript);
            EXPECT_FALSE(Intersect(mine[0].box, mine[1].box));
            EXPECT_LE(mine[0].box.right, mine[1].box.left);  // the superscript first
            EXPECT_LT(mine[0].box.top, mine[1].box.top);     // and higher
            ++pairs;
        }
        EXPECT_EQ(at, scripts.size());  // every script drawn belongs to a label, in order
        EXPECT_EQ(pairs, c.both);
        w->showNormal();
        w->resize(520, 720);
        Pump();
        EXPECT_TRUE(w->grab().save(QDir(ORV_TEST_ARTIFACT_DIR).filePath(c.picture)));
        w->close();
        Pump();
    }
}

}  // namespace
