// The wait cursor: shown over every window of the program while it works on the
// user-interface thread and takes no input (a document file being read), and the normal
// pointer over a box that asks the user something meanwhile.
#pragma once
#include <QApplication>
#include <QCursor>

namespace orv {

// The wait cursor over the whole program for the helper's lifetime; it goes on every path
// out of the work, a refusal as well as a success.
class CWaitCursor {
public:
    CWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CWaitCursor() { QApplication::restoreOverrideCursor(); }
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
};

// Held while a box waits for the user: the pointer over it is the normal arrow even when a
// wait cursor is up (the box of a file that could not be read comes from inside the read),
// and the wait cursor comes back when the box has closed.
class CNormalCursorWhileAsking {
public:
    CNormalCursorWhileAsking() : m_bPushed(QApplication::overrideCursor() != nullptr) {
        if (m_bPushed) QApplication::setOverrideCursor(Qt::ArrowCursor);
    }
    ~CNormalCursorWhileAsking() {
        if (m_bPushed) QApplication::restoreOverrideCursor();
    }
    CNormalCursorWhileAsking(const CNormalCursorWhileAsking&) = delete;
    CNormalCursorWhileAsking& operator=(const CNormalCursorWhileAsking&) = delete;

private:
    bool m_bPushed;
};

}  // namespace orv
