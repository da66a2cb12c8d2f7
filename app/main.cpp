// vesku1: the program's entry point.
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <clocale>
#include <string>
#include <vector>

#include "app/vesku1app.h"
#include "framework/ui/mdiframe.h"
#include "framework/ui/services.h"

namespace {

// Starts program with path as its one argument, detached: in a session of its own, and not
// this program's child (it outlives this program, which is ending). The path goes as the
// bytes it is: through a QString (QProcess) a file name that is not valid UTF-8 would become
// the name of another file, or of none.
void StartDetached(const QString& program, const std::string& path) {
    const QByteArray exe = QFile::encodeName(program);
    std::string arg = path;
    char* argv[] = {const_cast<char*>(exe.constData()), arg.data(), nullptr};
    // Between fork and exec only calls that are safe in the child of a program with threads.
    const pid_t child = fork();
    if (child == 0) {
        setsid();
        const pid_t grandchild = fork();
        if (grandchild == 0) {
            execv(argv[0], argv);
            _exit(127);
        }
        _exit(grandchild < 0 ? 1 : 0);
    }
    if (child > 0) waitpid(child, nullptr, 0);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    // Numbers are read and written in the "C" form whatever the user's locale.
    std::setlocale(LC_NUMERIC, "C");
    orv::InstallQtServices();

    // The arguments as the system gave them, less the options Qt took out of argv: a file
    // name is bytes, and one that is not valid UTF-8 would not come through
    // QCoreApplication::arguments() unchanged.
    std::vector<std::string> args(argv + 1, argv + argc);

    orv::CVesku1App app;
    app.SetArguments(args);
    // The document types are the desktop's to open, and a second start with a file hands it
    // to this program (then InitInstance ends that start).
    app.EnableDesktopIntegration();
    // A file handed over but not yet opened when this program quits gets a program of its own,
    // which hands it to whichever program listens by then, or opens it itself.
    app.SetHandOnProgram(
        [](const std::string& path) { StartDetached(QCoreApplication::applicationFilePath(), path); });
    // A start that ends in InitInstance (its file handed over, or its own file not opened)
    // ends through ExitInstance too, as in the class library: files handed over to it
    // meanwhile are handed on rather than dropped.
    if (!app.InitInstance()) {
        app.ExitInstance();
        return 0;
    }
    orv::SetMessageBoxParent(app.m_pMainWnd);
    const int rc = app.Run();
    app.ExitInstance();
    return rc;
}
