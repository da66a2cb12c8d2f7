// vesku1: the program's entry point.
#include <QApplication>
#include <clocale>
#include <memory>
#include <string>
#include <vector>

#include "app/desktopintegration.h"
#include "app/vesku1app.h"
#include "framework/ui/mdiframe.h"
#include "framework/ui/services.h"

int main(int argc, char** argv) {
    // Qt would make a runtime folder of its own where the user's cannot be used.
    auto runtimeForQt = std::make_unique<orv::CRuntimeFolderForQt>();
    QApplication qapp(argc, argv);
    runtimeForQt.reset();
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
    app.SetHandOnProgram([](const std::string& path) { orv::HandOnToNewProgram(path); });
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
