// The wait cursor: shown over every window of the program while it works on the
// user-interface thread and takes no input (a document file being read or written, an
// import read or converted, a trait computed over the whole sample), and the normal pointer
// over a box or dialog that the work shows meanwhile.
#pragma once

namespace orv {

// The wait cursor over the whole program for the helper's lifetime; it goes on every path
// out of the work, a refusal as well as a success. A modal dialog or box that opens while
// it is held has the normal pointer over it until it closes, then the wait cursor comes
// back. Nested helpers keep it up until the outermost goes. Off the user-interface thread
// (or without an application) the helper does nothing.
class CWaitCursor {
public:
    CWaitCursor();
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;

private:
    int m_nEntry = 0;
};

// Held while a box or dialog waits for the user: the pointer over it is the normal arrow even
// when a wait cursor is up (a refusal's box, a layout or sheet dialog asked from inside the
// work), and the wait cursor comes back when it has closed. A dialog that a test's runner
// answers is never shown, so the work's own callers hold this around what they ask too.
class CNormalCursorWhileAsking {
public:
    CNormalCursorWhileAsking();
    ~CNormalCursorWhileAsking();
    CNormalCursorWhileAsking(const CNormalCursorWhileAsking&) = delete;
    CNormalCursorWhileAsking& operator=(const CNormalCursorWhileAsking&) = delete;

private:
    int m_nEntry = 0;
};

}  // namespace orv
