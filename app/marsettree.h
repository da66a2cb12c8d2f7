// The navigator tree of a marker-set window: the Simulation tree showing "MULTY MARKER SET"
// with the set's TRAITS and MARKERS, the set's commands passed on to its view, the markers
// moved with Up and Down while nothing has run, and the set's traits and markers deleted
// (never the last one).
#pragma once
#include "app/simultree.h"

namespace orv {

class CMarkerSetDoc;

class CMarSetTree : public CSimulTree {
    Q_OBJECT
    DECLARE_COMMAND_MAP()
public:
    static constexpr const char* kMsgIterationsOrder =
        "Count of iterations is not zero ! It is impossible to change marker order!";
    static constexpr const char* kMsgPositionsOrder =
        "Marker positions were defined ! It is impossible to change marker order!";
    static constexpr const char* kMsgAnalysesDone = "Count of Analyses performed is not zero !";
    static constexpr const char* kMsgLastTrait = "This is the last trait !";
    static constexpr const char* kMsgLastMarker = "This is the last Marker !";

    CMarSetTree();

    CMarkerSetDoc* MarkerSet() const;
    // Edit/Delete and the Delete key: a trait or marker entry of the set, else the
    // Simulation tree's delete.
    void OnMarkerSetDelete();
    // Up (-1) or Down (+1) on the selected marker; true when the key was taken.
    bool MoveSelectedMarker(int step);
    void OnUpdateMarkerSetTreeCommand(CCmdUI* pCmdUI);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace orv
