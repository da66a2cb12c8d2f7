// The shell as a new user meets it: Exit with the help window open, the about box, the
// program's icon on every window, the greyed "Empirical" pictures, and help pages that
// follow the window and name only what the program has.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMdiArea>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>
#include <set>

#include "app_fixture.h"
#include "res/appres.h"
#include "res/resource.h"
#include "tests/common/test_files.h"

namespace {

using namespace orv_apptest;
namespace res = orv::res;

class AppShellFaults : public AppTest {
protected:
    void TearDown() override {
        orv::CloseHelpWindow();
        orv::SetHelpWindowEnabled(false);
        AppTest::TearDown();
    }
};

QImage IconImage(const QIcon& icon) { return icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32); }

using orv_test::NotBlank;

TEST_F(AppShellFaults, ExitWithTheHelpWindowOpenEndsTheProgram) {
    orv::SetHelpWindowEnabled(true);
    ASSERT_TRUE(Start());
    QPointer<orv::CHelpWindow> help;
    bool exitRan = false;
    QTimer::singleShot(0, [&] {
        Frame()->OnCommand(res::ID_HELP_TOPICS);
        help = orv::GetHelpWindow();
        QTimer::singleShot(0, [&] {
            exitRan = true;
            Frame()->OnCommand(res::ID_APP_EXIT);
        });
    });
    // A loop that would not end by itself fails the test instead of hanging it.
    bool timedOut = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        timedOut = true;
        QCoreApplication::exit(1);
    });
    guard.start(5000);
    const int rc = m_app->Run();
    guard.stop();
    EXPECT_TRUE(exitRan);
    EXPECT_FALSE(timedOut);
    EXPECT_EQ(rc, 0);
    EXPECT_FALSE(Frame()->isVisible());
    EXPECT_TRUE(help.isNull());  // destroyed with the main window, not merely hidden
    EXPECT_EQ(orv::GetHelpWindow(), nullptr);
}

TEST_F(AppShellFaults, ClosingTheMainWindowOutsideTheLoopTakesTheHelpWithIt) {
    // Without a running loop nothing is ended, but the help window still goes.
    orv::SetHelpWindowEnabled(true);
    ASSERT_TRUE(Start());
    Frame()->OnCommand(res::ID_HELP_TOPICS);
    QPointer<orv::CHelpWindow> help = orv::GetHelpWindow();
    ASSERT_FALSE(help.isNull());
    // A refused close keeps it.
    m_app->m_bMaximizing = 1;
    Frame()->close();
    Pump();
    EXPECT_TRUE(Frame()->isVisible());
    EXPECT_FALSE(help.isNull());
    m_app->m_bMaximizing = 0;
    Frame()->close();
    Pump();
    EXPECT_FALSE(Frame()->isVisible());
    EXPECT_TRUE(help.isNull());
}

TEST_F(AppShellFaults, TheStartUpWindowRestoresToAWindowOfFullSizeInsideTheClient) {
    // The first window is made before the main window has its size; restored, it still
    // gets the size a new window has, not a postage stamp.
    ASSERT_TRUE(Start());
    ASSERT_EQ(Frame()->ChildFrames().size(), 1u);
    orv::CMDIChildWnd* child = Frame()->ChildFrames().front();
    ASSERT_TRUE(child->isMaximized());
    child->showNormal();
    Pump();
    const QRect client = Frame()->MdiArea()->viewport()->rect();
    EXPECT_TRUE(client.contains(child->geometry()));
    EXPECT_EQ(child->size(), Frame()->DefaultChildSize());
    EXPECT_GT(child->width(), client.width() / 2);
    EXPECT_GT(child->height(), client.height() / 2);
}

TEST_F(AppShellFaults, AboutBoxLabelsHoldTheirTexts) {
    ASSERT_TRUE(Start());
    orv::CAboutDlg about(Frame());
    about.Create(Frame(), true);
    Pump();
    int texts = 0;
    for (QLabel* label : about.findChildren<QLabel*>()) {
        if (label->text().isEmpty()) continue;
        ++texts;
        const int needed = label->fontMetrics().horizontalAdvance(label->text());
        EXPECT_GE(label->width(), needed) << label->text().toStdString();
        EXPECT_GE(label->height(), label->fontMetrics().height()) << label->text().toStdString();
        // Inside the box, not cut by its edge.
        EXPECT_LE(label->geometry().right(), about.width()) << label->text().toStdString();
    }
    EXPECT_EQ(texts, 2);
    QWidget* ok = about.GetDlgItem(orv::IDOK);
    ASSERT_NE(ok, nullptr);
    EXPECT_LE(ok->geometry().bottom(), about.height());
    EXPECT_LE(ok->geometry().right(), about.width());

    const QImage shot = about.grab().toImage();
    const QString file = QString(ORV_TEST_ARTIFACT_DIR) + "/about_box.png";
    ASSERT_TRUE(shot.save(file));
    EXPECT_TRUE(NotBlank(QImage(file)));
}

TEST_F(AppShellFaults, EveryWindowShowsTheProgramIcon) {
    orv::SetHelpWindowEnabled(true);
    ASSERT_TRUE(Start());
    ASSERT_TRUE(Frame()->OnCommand(res::ID_WINDOW_NEW));
    Frame()->OnCommand(res::ID_HELP_TOPICS);
    orv::CAboutDlg about(Frame());
    about.Create(Frame(), false);
    Pump();
    const QImage program = IconImage(res::LoadIcon(res::IDR_MAINFRAME));
    ASSERT_TRUE(NotBlank(program));
    std::vector<std::pair<std::string, QWidget*>> windows = {{"main frame", Frame()},
                                                             {"help window", orv::GetHelpWindow()},
                                                             {"about box", &about}};
    for (orv::CMDIChildWnd* child : Frame()->ChildFrames()) windows.emplace_back("document window", child);
    ASSERT_EQ(windows.size(), 5u);
    for (const auto& [name, window] : windows) {
        ASSERT_NE(window, nullptr) << name;
        EXPECT_EQ(IconImage(window->windowIcon()), program) << name;
    }
}

TEST_F(AppShellFaults, EmpiricalPicturesAreGreyedWithoutAGraphWindow) {
    ASSERT_TRUE(Start());
    orv::CPictureMenu* empirical = Frame()->m_menuEmpirical;
    ASSERT_NE(empirical, nullptr);
    ASSERT_EQ(empirical->actions().size(), 3);
    // Greyed before the popup has ever been opened, and after it opens.
    for (QAction* item : empirical->actions()) EXPECT_FALSE(item->isEnabled()) << item->objectName().toStdString();
    emit empirical->aboutToShow();
    for (QAction* item : empirical->actions()) EXPECT_FALSE(item->isEnabled()) << item->objectName().toStdString();

    // A disabled item is drawn in greys only, unlike its normal picture, selected or not.
    for (uint32_t id = res::ID_EMPIRICAL_FIRST; id <= res::ID_EMPIRICAL_LAST; ++id) {
        QImage normal(82, 36, QImage::Format_ARGB32), greyed(82, 36, QImage::Format_ARGB32);
        QImage greyedSelected(82, 36, QImage::Format_ARGB32);
        for (QImage* image : {&normal, &greyed, &greyedSelected}) image->fill(Qt::white);
        {
            QPainter p(&normal);
            empirical->DrawItem(p, id, QRect(0, 0, 82, 36), false, true);
        }
        {
            QPainter p(&greyed);
            empirical->DrawItem(p, id, QRect(0, 0, 82, 36), false, false);
        }
        {
            QPainter p(&greyedSelected);
            empirical->DrawItem(p, id, QRect(0, 0, 82, 36), true, false);
        }
        EXPECT_NE(normal, greyed) << id;
        EXPECT_EQ(greyed, greyedSelected) << id;
        EXPECT_TRUE(NotBlank(greyed)) << id;
        bool allGrey = true;
        for (int y = 0; y < greyed.height(); ++y)
            for (int x = 0; x < greyed.width(); ++x) {
                const QRgb c = greyed.pixel(x, y);
                if (qRed(c) != qGreen(c) || qGreen(c) != qBlue(c)) allGrey = false;
            }
        EXPECT_TRUE(allGrey) << id;
    }
}

// The text path of a menu item: "&Open...\tCtrl+O" is "Open...".
QString ItemLabel(const QAction* a) { return a->text().section('\t', 0, 0).remove('&'); }

// Whether the frame's menu has the item at path ("Sample/Open...").
bool MenuHasPath(orv::CMainFrame* frame, const QString& path) {
    const QStringList parts = path.split('/');
    QList<QAction*> actions = frame->menuBar()->actions();
    for (int i = 0; i < parts.size(); ++i) {
        QAction* found = nullptr;
        for (QAction* a : actions)
            if (!a->isSeparator() && ItemLabel(a).simplified() == parts[i]) found = a;
        if (found == nullptr) return false;
        if (i + 1 < parts.size()) {
            if (found->menu() == nullptr) return false;
            actions = found->menu()->actions();
        }
    }
    return true;
}

TEST_F(AppShellFaults, HelpPagesNameOnlyCommandsTheProgramHas) {
    ASSERT_TRUE(Start());
    const QDir folder(orv::HelpFolder());
    const QStringList pages = folder.entryList({"*.html"}, QDir::Files);
    ASSERT_TRUE(pages.contains("index.html"));
    const QRegularExpression command(R"(<span class="cmd">([^<]+)</span>)");
    const QRegularExpression link(R"(href="([^"#]+))");
    int commands = 0;
    for (const QString& page : pages) {
        QFile file(folder.filePath(page));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << page.toStdString();
        const QString text = QString::fromUtf8(file.readAll());
        for (auto it = command.globalMatch(text); it.hasNext();) {
            const QString path = it.next().captured(1).simplified();
            ++commands;
            EXPECT_TRUE(MenuHasPath(Frame(), path)) << page.toStdString() << ": " << path.toStdString();
        }
        // Every link leads to a page that exists.
        for (auto it = link.globalMatch(text); it.hasNext();) {
            const QString target = it.next().captured(1);
            EXPECT_TRUE(pages.contains(target)) << page.toStdString() << " -> " << target.toStdString();
        }
    }
    EXPECT_GT(commands, 0);
}

// Every command item of the menu by its path ("Sample/Open..."): not the recent files, the
// window list or the picture items, which carry no words.
void CollectMenuPaths(const QList<QAction*>& actions, const QString& prefix, QStringList& out) {
    for (QAction* a : actions) {
        if (a->isSeparator() || !a->isVisible()) continue;
        const QString path = prefix.isEmpty() ? ItemLabel(a) : prefix + "/" + ItemLabel(a);
        if (a->menu() != nullptr) {
            CollectMenuPaths(a->menu()->actions(), path, out);
            continue;
        }
        bool isNumber = false;
        const uint id = a->objectName().toUInt(&isNumber);
        if (!isNumber || (id >= res::ID_FILE_MRU_FILE1 && id <= res::ID_FILE_MRU_FILE16) ||
            id >= res::AFX_IDM_FIRST_MDICHILD || ItemLabel(a).toUInt(&isNumber) > 0)
            continue;
        out << path.simplified();  // "Sex  as Integer" carries two blanks in the menu
    }
}

TEST_F(AppShellFaults, HelpTopicsDescribeEveryMenuCommand) {
    // The help grows with the program: a command that joins the menu is described on the
    // Help/Topics page as it lands.
    ASSERT_TRUE(Start());
    QFile file(QDir(orv::HelpFolder()).filePath("45.html"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString topics = QString::fromUtf8(file.readAll());
    QStringList described;
    const QRegularExpression command(R"(<span class="cmd">([^<]+)</span>)");
    for (auto it = command.globalMatch(topics); it.hasNext();) described << it.next().captured(1).simplified();
    QStringList paths;
    CollectMenuPaths(Frame()->menuBar()->actions(), QString(), paths);
    EXPECT_FALSE(paths.isEmpty());
    for (const QString& path : paths)
        EXPECT_TRUE(described.contains(path)) << "res/help/45.html does not describe " << path.toStdString()
                                              << " (write it as <span class=\"cmd\">" << path.toStdString()
                                              << "</span>)";
}

// The page the help window shows now ("2.html").
QString ShownPage() {
    orv::CHelpWindow* help = orv::GetHelpWindow();
    return help != nullptr ? QFileInfo(help->source().toLocalFile()).fileName() : QString();
}

TEST_F(AppShellFaults, F1ShowsThePageOfTheWindowsHelpContext) {
    orv::SetHelpWindowEnabled(true);
    ASSERT_TRUE(Start());
    auto* doc = dynamic_cast<orv::CVesku1Doc*>(Frame()->GetActiveDocument());
    ASSERT_NE(doc, nullptr);
    // F1 goes to the active window first: an empty sample, then a sample with individuals.
    Frame()->OnHelp();
    EXPECT_EQ(ShownPage(), "2.html");
    doc->m_nIndividuals = 3;
    Frame()->OnHelp();
    EXPECT_EQ(ShownPage(), "1.html");
    doc->m_nIndividuals = 0;
    // With no document window the main frame's own page; Help/Topics its own.
    for (orv::CMDIChildWnd* child : Frame()->ChildFrames()) child->OnClose();
    Pump();
    ASSERT_TRUE(Frame()->ChildFrames().empty());
    Frame()->OnHelp();
    EXPECT_EQ(ShownPage(), QString::number(res::HID_BASE_RESOURCE + res::IDR_MAINFRAME) + ".html");
    Frame()->OnCommand(res::ID_HELP_TOPICS);
    EXPECT_EQ(ShownPage(), "45.html");
    // The about box's F1.
    orv::CAboutDlg about(Frame());
    about.Create(Frame(), false);
    about.OnHelpInfo();
    EXPECT_EQ(ShownPage(), QString::number(res::HID_BASE_RESOURCE + res::IDD_ABOUTBOX) + ".html");
    // A context without a page of its own shows the contents.
    EXPECT_EQ(QFileInfo(orv::HelpPagePath(0x7FFF0, false)).fileName(), "index.html");
}

}  // namespace
