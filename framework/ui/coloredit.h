// An edit field with its own text and background colours that also keeps, apart from
// its contents, every letter and digit typed into it (the save-in-table dialog's name
// box). Blanks, punctuation and Backspace are not kept, and what was kept never shrinks.
// Enabling or disabling the field leaves its look alone: it keeps its colours.
#pragma once
#include <QLineEdit>
#include <string>

#include "framework/core/dc.h"

namespace orv {

class CColorEdit : public QLineEdit {
    Q_OBJECT
public:
    // Text in the system's window-text colour on the system's window background.
    explicit CColorEdit(QWidget* parent = nullptr);

    COLORREF GetTextColor() const { return m_crText; }
    COLORREF GetBkColor() const { return m_crBackground; }
    void SetTextColor(COLORREF c);
    void SetBkColor(COLORREF c);  // makes the background brush anew
    const LogBrush& GetBackgroundBrush() const { return m_brBackground; }
    const std::string& GetTypedText() const { return m_strTyped; }

    // The control-colour request the field answers itself: the text and background
    // colours into the DC, the background brush back.
    LogBrush CtlColor(CDC& dc) const;

protected:
    // Makes the background brush a solid brush of the background colour.
    virtual void RecreateBrush();

    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void ApplyColors();
    LogBrush m_brBackground;
    COLORREF m_crBackground;
    COLORREF m_crText;
    std::string m_strTyped;
};

}  // namespace orv
