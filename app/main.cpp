// vesku1: the program's entry point.
#include <QApplication>
#include <QProcess>
#include <QStringList>
#include <clocale>
#include <string>
#include <vector>

#include "app/vesku1app.h"
#include "framework/ui/mdiframe.h"
#include "framework/ui/services.h"

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    // Numbers are read and written in the "C" form whatever the user's locale.
    std::setlocale(LC_NUMERIC, "C");
    orv::InstallQtServices();

    std::vector<std::string> args;
    const QStringList list = QCoreApplication::arguments();
    for (int i = 1; i < list.size(); ++i) args.push_back(list[i].toLocal8Bit().toStdString());

    orv::CVesku1App app;
    app.SetArguments(args);
    // The document types are the desktop's to open, and a second start with a file hands it
    // to this program (then InitInstance ends that start).
    app.EnableDesktopIntegration();
    // A file handed over but not yet opened when this program quits gets a program of its own,
    // which hands it to whichever program listens by then, or opens it itself.
    app.SetHandOnProgram([](const std::string& path) {
        QProcess::startDetached(QCoreApplication::applicationFilePath(), QStringList{QString::fromStdString(path)});
    });
    if (!app.InitInstance()) return 0;
    orv::SetMessageBoxParent(app.m_pMainWnd);
    const int rc = app.Run();
    app.ExitInstance();
    return rc;
}
