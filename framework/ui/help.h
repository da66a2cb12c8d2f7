// Help by context id: the pages are HTML files under res/help/ (named "<context>.html",
// decimal; "index.html" is the contents) shown in one help window. Every request is
// recorded so that tests can see what the program asked for.
#pragma once
#include <QPointer>
#include <QString>
#include <QTextBrowser>
#include <cstdint>
#include <string>
#include <vector>

namespace orv {

// The program's help file: the name its windows ask for help in.
inline constexpr const char* kHelpFile = "vesku1.chm";

struct HelpRequest {
    std::string file;      // "vesku1.chm", "Doz.HLP"
    uint32_t context = 0;  // help context id; 0 for the contents
    bool contents = false; // the help-finder / contents request
};

class CHelpWindow : public QTextBrowser {
    Q_OBJECT
public:
    explicit CHelpWindow(QWidget* parent = nullptr);
    // The window, and its field, that had the keys when the help was asked for: closed while
    // it has the keys, the help gives them back there.
    void SetOpenedFrom(QWidget* window, QWidget* field);
    QWidget* OpenedFrom() const { return m_from.data(); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QPointer<QWidget> m_from;
    QPointer<QWidget> m_fromField;
};

// Shows the page of context in the help file (contents when contents is true). The help
// window opens beside the window that has the keys (over it when there is no room beside),
// on that window's screen and sized to fit there, and takes the keys.
void ShowHelp(const std::string& file, uint32_t context, bool contents = false);
// Folder of the help pages (default: res/help under the source tree or next to the
// program); tests may point it elsewhere.
void SetHelpFolder(const QString& folder);
QString HelpFolder();
// Page that a context opens ("<folder>/<context>.html", or index.html when missing).
QString HelpPagePath(uint32_t context, bool contents);

const std::vector<HelpRequest>& HelpRequests();
void ClearHelpRequests();
// When false (tests), requests are only recorded and no window opens.
void SetHelpWindowEnabled(bool enabled);
CHelpWindow* GetHelpWindow();  // the open help window or null
// Closes and destroys the help window (the main window's end takes the help with it).
void CloseHelpWindow();

// The help contexts that the program's windows and dialogs open with F1. Each window names
// its contexts once, at start-up, beside its help handler, so that every one of them can be
// checked for a page of its own.
struct HelpTopic {
    uint32_t context = 0;
    std::string owner;  // the window or dialog, in words
};
// Returns true, so that a file can register at namespace scope.
bool RegisterHelpTopic(uint32_t context, const char* owner);
const std::vector<HelpTopic>& RegisteredHelpTopics();

}  // namespace orv
