// Edit/Add Trait/From Text File given a binary file: the report of its unidentified lines
// is long and full of control bytes. The program's real box shows it on the screen, its
// buttons reachable, the bytes escaped.
#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QDir>
#include <QImage>
#include <QScreen>
#include <QTextEdit>
#include <fstream>

#include "app_fixture.h"
#include "framework/ui/filedialogs.h"
#include "framework/ui/services.h"
#include "res/resource.h"
#include "tests/common/modal_steps.h"
#include "tests/common/test_files.h"

namespace {

using namespace orv_apptest;

class BinaryFileReport : public AppTest {};

TEST_F(BinaryFileReport, AddTraitFromTextFileShowsItsReportOnTheScreen) {
    ASSERT_TRUE(Start());
    orv::ScriptedFileDialogs files;
    const std::string example = orv_test::ExampleCopy("example.smp");
    files.Answer(example);
    Frame()->OnCommand(orv::res::ID_FILE_OPEN);
    Pump();
    ASSERT_NE(ActiveView(), nullptr);
    ASSERT_EQ(ActiveView()->GetDocument()->GetPathName(), example);

    // 99 records of bytes with three tab-separated fields, none naming a member.
    const std::string binary = m_dir.filePath("data.bin").toStdString();
    {
        std::ofstream out(binary, std::ios::binary);
        for (int i = 0; i < 99; ++i) {
            std::string line = "PK\x03\x04";
            for (int b = 1; b < 32; ++b)
                if (b != '\n' && b != '\t') line += static_cast<char>(b);
            line += "\t\x7f\x10\x01\t\x05x\x02\n";
            out << line;
        }
    }

    struct Look {
        QRect screen, window;
        std::vector<QRect> buttons;
        std::string text;
    };
    std::vector<Look> looks;
    auto look = [&](QWidget* box) {
        Look l;
        l.screen = box->screen()->availableGeometry();
        l.window = box->frameGeometry();
        for (auto* edit : box->findChildren<QTextEdit*>()) l.text = edit->toPlainText().toStdString();
        QAbstractButton* ok = nullptr;
        for (auto* bb : box->findChildren<QDialogButtonBox*>())
            for (QAbstractButton* b : bb->buttons()) {
                l.buttons.emplace_back(b->mapToGlobal(QPoint(0, 0)), b->size());
                if (bb->standardButton(b) == QDialogButtonBox::Ok) ok = b;
            }
        if (looks.empty()) box->grab().toImage().save(QString(ORV_TEST_ARTIFACT_DIR) + "/binary_file_report.png");
        looks.push_back(l);
        if (ok != nullptr) ok->click();
        else box->close();
    };
    orv_test::ModalSteps steps({{"", look}, {"", look}, {"", look}});
    const orv::MessageBoxHandler recorder = orv::SetMessageBoxHandler(orv::ShowQtMessageBox);
    files.Answer(binary);
    Frame()->OnCommand(orv::res::ID_ADD_TRAIT_FROM_TEXT);
    Pump();
    orv::SetMessageBoxHandler(recorder);

    ASSERT_GE(looks.size(), 1u);
    const Look& report = looks[0];
    EXPECT_EQ(report.text.rfind("Number of unidentified strings 99.\nCodes not found: str. 1|PK\\x03\\x04\\x01\\x02", 0), 0u)
        << report.text.substr(0, 200);
    EXPECT_EQ(report.text.find_first_of(std::string("\x01\x02\x03\x04\x7f", 5)), std::string::npos);
    EXPECT_TRUE(report.screen.contains(report.window)) << report.window.height() << " high on " << report.screen.height();
    // OK adds the trait from the lines found, Cancel adds nothing: both on the screen.
    ASSERT_EQ(report.buttons.size(), 2u);
    for (const QRect& button : report.buttons) EXPECT_TRUE(report.screen.contains(button));
}

}  // namespace
