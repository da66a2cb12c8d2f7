#include "sample/ui/dialogfit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <algorithm>

namespace orv {

void FitControlsToText(QWidget* dialog) {
    const int right = dialog->width();
    for (QWidget* w : dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        auto* label = qobject_cast<QLabel*>(w);
        const bool fits = label != nullptr || qobject_cast<QCheckBox*>(w) != nullptr || qobject_cast<QRadioButton*>(w) != nullptr;
        if (!fits || (label != nullptr && label->wordWrap())) continue;
        const int need = w->sizeHint().width();
        if (need <= w->width()) continue;
        QRect r = w->geometry();
        if (label != nullptr && (label->alignment() & Qt::AlignRight)) {
            r.setLeft(std::max(0, r.right() + 1 - need));
        } else {
            r.setWidth(std::min(need, right - r.left()));
        }
        w->setGeometry(r);
    }
}

}  // namespace orv
