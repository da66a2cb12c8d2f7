// The import windows on the program started offscreen: a sample window, the file dialog
// scripted, modal dialogs driven by steps, and pictures written for a person to look at.
#pragma once
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <cstdlib>
#include <fstream>
#include <string>

#include "app/childfrm.h"
#include "app/strviev.h"
#include "archive/opentextfiles.h"
#include "framework/ui/filedialogs.h"
#include "res/resource.h"
#include "sample/ui/importcolumnsdlg.h"
#include "tests/app/app_fixture.h"
#include "tests/common/modal_steps.h"
#include "tests/common/test_files.h"

namespace orv_importui {

using orv_apptest::Pump;

// Events, then the deletions that windows asked for (the tests run no event loop of their own).
inline void PumpDeletes() {
    Pump();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

using orv_test::ReadFile;
using orv_test::SourcePath;
using orv_test::TmpPath;

inline std::string WriteFixture(const std::string& name, const std::string& bytes) {
    const std::string path = TmpPath(name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

template <class W>
W* Control(QWidget* dlg, int id) {
    return dlg->findChild<W*>(QString::number(id));
}

inline void Click(QWidget* dlg, int id) {
    auto* b = Control<QAbstractButton>(dlg, id);
    ASSERT_NE(b, nullptr) << id;
    b->click();
}

// A picture of the widget under the build tree; true when it shows more than one colour.
inline bool SavePicture(QWidget* w, const char* name) {
    const QImage image = w->grab().toImage();
#ifdef ORV_TEST_ARTIFACT_DIR
    image.save(QString(ORV_TEST_ARTIFACT_DIR) + "/" + name);
#endif
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            if (image.pixel(x, y) != first) return true;
    return false;
}

class ImportApp : public orv_apptest::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        m_files = std::make_unique<orv::ScriptedFileDialogs>();
        // Report files of an import are not handed to a spreadsheet program in tests.
        m_opener = orv::SetTextFilesOpener([](const std::vector<std::string>&) { return true; });
    }
    void TearDown() override {
        orv::SetTextFilesOpener(m_opener);
        m_files.reset();
        AppTest::TearDown();
    }
    // The program with its empty sample window.
    orv::CVesku1View* StartEmpty() {
        if (!Start()) return nullptr;
        return ActiveView();
    }
    static orv::CImportColumnsDlg* Panel(orv::CVesku1View* view) {
        return dynamic_cast<orv::CImportColumnsDlg*>(view->GetDocument()->m_pImportPanel);
    }
    // Sample/Import through the main window's routing, the file chosen and the options
    // confirmed: the panel as it proposes the columns of the file at path.
    orv::CImportColumnsDlg* ImportThroughMenu(orv::CVesku1View* view, const std::string& path) {
        m_files->Answer(path);
        orv_test::ModalSteps steps({{"575", [](QWidget* d) { Click(d, orv::IDOK); }}});
        Frame()->OnCommand(orv::res::ID_SAMPLE_IMPORT);
        Pump();
        EXPECT_EQ(steps.Done(), 1u);
        return Panel(view);
    }
    // OK of the panel pressed with the mouse, as a user does: it must be shown and enabled.
    static void PressOk(orv::CImportColumnsDlg* panel) {
        auto* ok = Control<QPushButton>(panel, orv::IDOK);
        ASSERT_NE(ok, nullptr);
        ASSERT_TRUE(ok->isVisible());
        ASSERT_TRUE(ok->isEnabled());
        QTest::mouseClick(ok, Qt::LeftButton);
        PumpDeletes();
    }
    static orv::CSTrViev* Tree(orv::CVesku1View* view) {
        auto* frame = dynamic_cast<orv::CChildFrame1*>(view->GetParentFrame());
        if (frame == nullptr || frame->m_wndSplitter == nullptr) return nullptr;
        return dynamic_cast<orv::CSTrViev*>(frame->m_wndSplitter->GetPane(0, 0));
    }
    std::unique_ptr<orv::ScriptedFileDialogs> m_files;
    orv::TextFilesOpener m_opener;
};

}  // namespace orv_importui
