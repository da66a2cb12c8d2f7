/*
 * Widens the direct child widgets of absolutely placed dialogs so that one-line texts fit, and
 * never shrinks anything. FitControlsToText widens labels, check boxes and radio buttons, capped
 * at the dialog's right edge. FitDialogToContents widens them without a cap, then grows each group
 * box around the children whose top-left lies inside it. Last, it grows the dialog to hold every
 * child plus the smallest left margin.
 */
#include "sample/ui/dialogfit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <algorithm>
#include <climits>

namespace orv {

void FitControlsToText(QWidget* dialog) {
    const int right = dialog->width();
    for (QWidget* w : dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        auto* label = qobject_cast<QLabel*>(w);
        const bool fits = label != nullptr || qobject_cast<QCheckBox*>(w) != nullptr || qobject_cast<QRadioButton*>(w) != nullptr;
        // A word-wrapped label breaks its text within its width, so it is left alone.
        if (!fits || (label != nullptr && label->wordWrap())) continue;
        const int need = w->sizeHint().width();
        if (need <= w->width()) continue;
        QRect r = w->geometry();
        // A right-aligned label grows to the left and keeps its right edge, stopping at x 0.
        if (label != nullptr && (label->alignment() & Qt::AlignRight)) {
            r.setLeft(std::max(0, r.right() + 1 - need));
        } else {
            // Capped at the dialog's right edge: left 200, dialog width 300, need 150 gives width
            // 100.
            r.setWidth(std::min(need, right - r.left()));
        }
        w->setGeometry(r);
    }
}

namespace {
// Whether w shows a text of one line that its width must hold.
bool ShowsText(QWidget* w) {
    auto* label = qobject_cast<QLabel*>(w);
    if (label != nullptr) return !label->wordWrap();
    return qobject_cast<QCheckBox*>(w) != nullptr || qobject_cast<QRadioButton*>(w) != nullptr;
}
}  // namespace

void FitDialogToContents(QWidget* dialog) {
    const QList<QWidget*> children = dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* w : children) {
        if (!ShowsText(w)) continue;
        const int need = w->sizeHint().width();
        if (need <= w->width()) continue;
        QRect r = w->geometry();
        auto* label = qobject_cast<QLabel*>(w);
        if (label != nullptr && (label->alignment() & Qt::AlignRight))
            r.setLeft(std::max(0, r.right() + 1 - need));
        else
            r.setWidth(need);
        w->setGeometry(r);
    }
    for (QWidget* w : children) {
        auto* group = qobject_cast<QGroupBox*>(w);
        if (group == nullptr) continue;
        const QRect box = group->geometry();
        QRect held;
        int inset = INT_MAX;
        for (QWidget* c : children) {
            // Other group boxes are skipped, and a child counts as held when its top-left lies
            // inside the box.
            if (c == group || qobject_cast<QGroupBox*>(c) != nullptr || !box.contains(c->geometry().topLeft())) continue;
            held |= c->geometry();
            // The smallest left offset of the held children becomes the right margin, and half of
            // it the bottom margin (at least 1): with inset 8, the box reaches 8 past the
            // rightmost child and 4 below the lowest.
            inset = std::min(inset, c->x() - box.x());
        }
        QRect r = box;
        // The box is never narrower than its own minimum hint, which fits its title.
        r.setWidth(std::max(r.width(), group->minimumSizeHint().width()));
        if (!held.isNull()) {
            r.setRight(std::max(r.right(), held.right() + inset));
            r.setBottom(std::max(r.bottom(), held.bottom() + std::max(inset / 2, 1)));
        }
        group->setGeometry(r);
    }
    QRect all;
    int margin = INT_MAX;
    for (QWidget* w : children) {
        all |= w->geometry();
        margin = std::min(margin, w->x());
    }
    if (all.isNull()) return;
    margin = std::max(margin, 0);
    // The dialog grows, never shrinks, to the children's union plus the smallest child x: a union
    // ending at 389 with margin 10 needs width 400.
    dialog->resize(std::max(dialog->width(), all.right() + 1 + margin),
                   std::max(dialog->height(), all.bottom() + 1 + margin));
}

}  // namespace orv
