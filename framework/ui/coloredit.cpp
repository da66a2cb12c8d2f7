#include "framework/ui/coloredit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPalette>

#include "framework/ui/dcqt.h"

namespace orv {

namespace {

COLORREF FromQColor(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }

// Letters and digits as the C library classifies them in the "C" locale: ASCII only.
bool IsRecorded(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

}  // namespace

CColorEdit::CColorEdit(QWidget* parent)
    : QLineEdit(parent),
      m_crBackground(FromQColor(QApplication::palette().color(QPalette::Active, QPalette::Base))),
      m_crText(FromQColor(QApplication::palette().color(QPalette::Active, QPalette::Text))) {
    RecreateBrush();
}

void CColorEdit::RecreateBrush() {
    m_brBackground = {BS_SOLID, m_crBackground, 0};
    ApplyColors();
}

void CColorEdit::SetTextColor(COLORREF c) {
    m_crText = c;
    ApplyColors();
}

void CColorEdit::SetBkColor(COLORREF c) {
    m_crBackground = c;
    RecreateBrush();
}

LogBrush CColorEdit::CtlColor(CDC& dc) const {
    dc.SetTextColor(m_crText);
    dc.SetBkColor(m_crBackground);
    return m_brBackground;
}

// The field asks itself for its colours and paints with them in every state, disabled
// included: the same colours for each colour group of its palette.
void CColorEdit::ApplyColors() {
    CRecordingDC dc;
    const LogBrush brush = CtlColor(dc);
    QPalette pal = palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(group, QPalette::Text, ToQColor(dc.TextColor()));
        pal.setColor(group, QPalette::Base, ToQColor(brush.color));
    }
    setPalette(pal);
}

void CColorEdit::keyPressEvent(QKeyEvent* event) {
    const QString text = event->text();
    if (text.size() == 1 && IsRecorded(text.at(0))) m_strTyped += static_cast<char>(text.at(0).unicode());
    QLineEdit::keyPressEvent(event);
}

void CColorEdit::changeEvent(QEvent* event) {
    // Enabling or disabling is not passed on: the field keeps its look.
    if (event->type() == QEvent::EnabledChange) return;
    QLineEdit::changeEvent(event);
}

}  // namespace orv
