/*
 * Routes every message box through one process-wide handler guarded by a mutex. MessageBox copies
 * the installed handler, puts the application title in place of an empty caption, and calls that
 * handler. With no handler installed it prints the box to standard error and returns the box's
 * default button. MessageBoxRecorder installs itself in its constructor, keeps the handler it
 * replaced and puts it back in its destructor, so recorders nest and must end in reverse order of
 * creation.
 */
#include "framework/core/msgbox.h"

#include <cstdio>

namespace orv {
namespace {

std::mutex g_handlerMutex;
MessageBoxHandler g_handler;

int DefaultShow(const std::string& text, const std::string& caption, unsigned flags) {
    std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
    return DefaultAnswer(flags);
}

}  // namespace

int DefaultAnswer(unsigned flags) {
    // With the second button as default, the answer is that button: MB_YESNO|MB_DEFBUTTON2 (0x104)
    // gives IDNO, while MB_OK|MB_DEFBUTTON2 still gives IDOK.
    if ((flags & MB_DEFBUTTON2) != 0) {
        switch (flags & MB_TYPEMASK) {
            case MB_OKCANCEL:
            case MB_RETRYCANCEL: return IDCANCEL;
            case MB_ABORTRETRYIGNORE: return IDRETRY;
            case MB_YESNOCANCEL:
            case MB_YESNO: return IDNO;
            default: return IDOK;  // a box of one button
        }
    }
    switch (flags & MB_TYPEMASK) {
        case MB_ABORTRETRYIGNORE: return IDABORT;
        case MB_YESNOCANCEL:
        case MB_YESNO: return IDYES;
        case MB_RETRYCANCEL: return IDRETRY;
        default: return IDOK;
    }
}

int MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
    // The handler is copied under the lock and called outside it, so a handler may itself show a
    // box or install another handler without deadlocking.
    MessageBoxHandler handler;
    {
        std::lock_guard<std::mutex> lock(g_handlerMutex);
        handler = g_handler;
    }
    const std::string& shown = caption.empty() ? std::string(kAppTitle) : caption;
    if (handler) return handler(text, shown, flags);
    return DefaultShow(text, shown, flags);
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
    std::lock_guard<std::mutex> lock(g_handlerMutex);
    MessageBoxHandler previous = std::move(g_handler);
    g_handler = std::move(handler);
    return previous;
}

MessageBoxRecorder::MessageBoxRecorder() {
    m_previous = SetMessageBoxHandler(
        [this](const std::string& text, const std::string& caption, unsigned flags) { return Show(text, caption, flags); });
}

MessageBoxRecorder::~MessageBoxRecorder() { SetMessageBoxHandler(std::move(m_previous)); }

void MessageBoxRecorder::Answer(int button) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_script.push_back(button);
}

int MessageBoxRecorder::Show(const std::string& text, const std::string& caption, unsigned flags) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The default is taken first so that an empty script still answers; every box, scripted or
    // not, is recorded with the answer it was given.
    int answer = DefaultAnswer(flags);
    if (!m_script.empty()) {
        answer = m_script.front();
        m_script.pop_front();
    }
    m_boxes.push_back(RecordedBox{text, caption, flags, answer});
    return answer;
}

std::vector<RecordedBox> MessageBoxRecorder::Boxes() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_boxes;
}

std::vector<std::string> MessageBoxRecorder::Texts() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::string> texts;
    for (const auto& b : m_boxes) texts.push_back(b.text);
    return texts;
}

void MessageBoxRecorder::Clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_boxes.clear();
    m_script.clear();
}

}  // namespace orv
