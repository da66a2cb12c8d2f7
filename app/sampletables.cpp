/*
 * Adapts a CVesku1Doc's results tables to the navigator's ISampleTables interface. A table's id is
 * its object's address, so Tables, RemoveTable and OpenTable all match tables by pointer value.
 * SampleTablesOf re-binds one static adapter to the given document on every call, so every pointer
 * it has returned reads the most recent document.
 */
#include "app/sampletables.h"

#include <algorithm>

#include "app/tablereruns.h"
#include "results/archtables.h"
#include "sample/vesku1doc.h"

namespace orv {

namespace {

class CDocumentTables : public ISampleTables {
public:
    CVesku1Doc* m_pDoc = nullptr;

    std::vector<NavTable> Tables() const override {
        std::vector<NavTable> list;
        for (size_t i = 0; i < TableCount(*m_pDoc); ++i) {
            Arch_tables* t = TableAt(*m_pDoc, i);
            // Null entries from TableAt are skipped, so the list can be shorter than TableCount.
            if (t == nullptr) continue;
            NavTable n;
            // The id is taken from the CObject pointer because RemoveTable and OpenTable compare
            // it with get() on each m_tables entry.
            n.id = reinterpret_cast<intptr_t>(static_cast<CObject*>(t));  // as the list holds it
            n.traitColumn = t->m_nTraitKey;
            n.covariateColumn = t->m_nCovariateKey;
            n.secondColumn = t->m_nSecondKey;
            n.secondCovariateColumn = t->m_nSecondCovKey;
            n.type = t->m_nType;
            n.traitName = t->GetTraitName();
            n.covariateName = t->GetCovariateName();
            n.secondName = t->GetSecondColumnName();
            n.secondCovariateName = t->GetSecondCovariateName();
            n.typeName = t->GetTypeName();
            n.name = t->GetName();
            n.covariateList = t->GetCovariateList();
            list.push_back(std::move(n));
        }
        return list;
    }

    void RemoveTable(intptr_t id) override {
        auto& tables = m_pDoc->m_tables;
        auto it = std::find_if(tables.begin(), tables.end(),
                               [id](const auto& t) { return reinterpret_cast<intptr_t>(t.get()) == id; });
        // Only the first entry at that address is erased; an unknown id changes nothing.
        if (it != tables.end()) tables.erase(it);
    }

    void OpenTable(intptr_t id, int left, int top, int right, int bottom) override {
        // Every table whose address matches is opened; the dynamic_cast yields null for an entry
        // that is not an Arch_tables, and the rectangle is passed as its four corners.
        for (const auto& t : m_pDoc->m_tables)
            if (reinterpret_cast<intptr_t>(t.get()) == id)
                OpenTableWindow(*m_pDoc, dynamic_cast<Arch_tables*>(t.get()), CRect{left, top, right, bottom});
    }
};

}  // namespace

ISampleTables* SampleTablesOf(CVesku1Doc& doc) {
    static CDocumentTables tables;
    tables.m_pDoc = &doc;
    return &tables;
}

}  // namespace orv
