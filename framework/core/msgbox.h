// The one message-box function of the system. Documents and computations call it;
// the Qt side installs a handler that shows a real box, tests install a recorder.
#pragma once
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace orv {

// The caption of the program's own message boxes: the program's short name, the title of
// its main window.
inline constexpr const char* kProgramCaption = "ORV";

// Button and icon flags, with the Windows values, so flags stored or passed as numbers keep
// their meaning.
enum : unsigned {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_ABORTRETRYIGNORE = 0x2,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_RETRYCANCEL = 0x5,
    MB_TYPEMASK = 0xF,
    MB_ICONHAND = 0x10,
    MB_ICONERROR = 0x10,
    MB_ICONSTOP = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONEXCLAMATION = 0x30,
    MB_ICONWARNING = 0x30,
    MB_ICONASTERISK = 0x40,
    MB_ICONINFORMATION = 0x40,
    MB_ICONMASK = 0xF0,
    MB_DEFBUTTON2 = 0x100,  // the second button is the default (Enter, an empty script)
};

// Buttons a box returns.
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

// The application's title, shown when a box has no caption of its own.
inline constexpr const char* kAppTitle = "vesku1";

using MessageBoxHandler = std::function<int(const std::string& text, const std::string& caption, unsigned flags)>;

// Shows a box and returns the button pressed. An empty caption means the application's title.
int MessageBox(const std::string& text, const std::string& caption = std::string(), unsigned flags = MB_OK);

// Installs the handler (nullptr restores the default, which writes to standard error and
// answers the box's first button). Returns the previous handler.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

// What a recorder saw of one box.
struct RecordedBox {
    std::string text;
    std::string caption;  // as shown: "vesku1" when the caller gave none
    unsigned flags = 0;
    int answer = 0;
};

// Test helper: installs itself for its lifetime, records every box and answers from a
// script (first in, first out); with the script empty it answers the box's default button.
class MessageBoxRecorder {
public:
    MessageBoxRecorder();
    ~MessageBoxRecorder();
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    void Answer(int button);  // queue the answer to the next unanswered box
    std::vector<RecordedBox> Boxes() const;
    std::vector<std::string> Texts() const;
    void Clear();

private:
    int Show(const std::string& text, const std::string& caption, unsigned flags);
    mutable std::mutex m_mutex;
    std::deque<int> m_script;
    std::vector<RecordedBox> m_boxes;
    MessageBoxHandler m_previous;
};

// The default button of a box of these flags: the first, or the second with MB_DEFBUTTON2
// (what the default handler or an empty script answers).
int DefaultAnswer(unsigned flags);

}  // namespace orv
