// The program's message box on the screen: a text taller than the screen scrolls inside
// the box and its buttons stay on the screen; a short text shows whole, without a scroll
// bar; characters without a picture are shown escaped.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>

#include "framework/core/msgbox.h"
#include "framework/ui/messagebox.h"
#include "framework/ui/services.h"
#include "tests/common/modal_steps.h"
#include "tests/common/qt_app.h"

namespace {

// The text the box shows, whatever widget shows it.
QString ShownText(QWidget* box) {
    for (auto* edit : box->findChildren<QTextEdit*>()) return edit->toPlainText();
    QString all;
    for (auto* label : box->findChildren<QLabel*>()) all += label->text();
    return all;
}

// What a look at the open box found.
struct Look {
    bool seen = false;
    QRect screen, window;
    std::vector<QRect> buttons;  // on the screen
    bool scrollBarShown = false;
    QString text;
};

// Shows text through the program's message box function with the Qt box installed; looks
// at the box once it is open, saves its picture and presses the button of role press.
Look ShowAndLook(const std::string& text, unsigned flags, QDialogButtonBox::StandardButton press,
                 const char* picture, int* answer) {
    orv_test::EnsureQtApp();
    orv::InstallQtServices();
    Look look;
    orv_test::ModalSteps steps({{"", [&](QWidget* box) {
                                     look.seen = true;
                                     look.screen = box->screen()->availableGeometry();
                                     look.window = box->frameGeometry();
                                     look.text = ShownText(box);
                                     for (auto* bar : box->findChildren<QScrollBar*>())
                                         look.scrollBarShown = look.scrollBarShown || bar->isVisible();
                                     QAbstractButton* pressed = nullptr;
                                     for (auto* buttons : box->findChildren<QDialogButtonBox*>())
                                         for (QAbstractButton* b : buttons->buttons()) {
                                             if (!b->isVisible()) continue;
                                             look.buttons.emplace_back(b->mapToGlobal(QPoint(0, 0)), b->size());
                                             if (buttons->standardButton(b) == press) pressed = b;
                                         }
#ifdef ORV_TEST_ARTIFACT_DIR
                                     box->grab().toImage().save(QString(ORV_TEST_ARTIFACT_DIR) + "/" + picture);
#else
                                     (void)picture;
#endif
                                     if (pressed != nullptr) pressed->click();
                                     else box->close();
                                 }}});
    *answer = orv::MessageBox(text, "Import", flags);
    orv::SetMessageBoxHandler(nullptr);
    return look;
}

TEST(MessageBoxFitsTheScreen, ALongTextScrollsAndTheButtonsStayOnTheScreen) {
    // A report of many lines, one of them a run without blanks far wider than the screen.
    std::string text = "Number of unidentified strings 150.\r\n";
    for (int i = 1; i <= 150; ++i) text += "str. " + std::to_string(i) + "|P" + std::to_string(i) + "|" + std::to_string(i) + ";\r\n";
    text += std::string(3000, 'x');
    struct Case {
        unsigned flags;
        QDialogButtonBox::StandardButton press;
        int answer;
    };
    for (const Case& c : {Case{orv::MB_OK | orv::MB_ICONEXCLAMATION, QDialogButtonBox::Ok, orv::IDOK},
                          Case{orv::MB_YESNOCANCEL, QDialogButtonBox::No, orv::IDNO}}) {
        SCOPED_TRACE(c.flags);
        int answer = 0;
        const Look look = ShowAndLook(text, c.flags, c.press, "messagebox_long.png", &answer);
        ASSERT_TRUE(look.seen);
        EXPECT_TRUE(look.screen.contains(look.window)) << look.window.height() << " high on " << look.screen.height();
        ASSERT_EQ(look.buttons.size(), (c.flags & orv::MB_TYPEMASK) == orv::MB_OK ? 1u : 3u);
        for (const QRect& b : look.buttons) EXPECT_TRUE(look.screen.contains(b)) << b.y() << " on " << look.screen.height();
        EXPECT_TRUE(look.scrollBarShown);  // the rest of the text is a scroll away
        EXPECT_TRUE(look.text.endsWith(QString(3000, 'x'))) << "the whole text is in the box";
        EXPECT_EQ(answer, c.answer);  // the button pressed is the one answered
    }
}

TEST(MessageBoxFitsTheScreen, AShortTextShowsWholeWithoutAScrollBar) {
    int answer = 0;
    const Look look =
        ShowAndLook("Delete the trait <Height>, are you sure ?", orv::MB_OKCANCEL, QDialogButtonBox::Cancel, "messagebox_short.png", &answer);
    ASSERT_TRUE(look.seen);
    EXPECT_FALSE(look.scrollBarShown);
    EXPECT_LT(look.window.height(), look.screen.height() / 2);
    EXPECT_EQ(look.text.toStdString(), "Delete the trait <Height>, are you sure ?");
    EXPECT_EQ(answer, orv::IDCANCEL);
}

TEST(MessageBoxFitsTheScreen, CtrlCCopiesTheText) {
    orv_test::EnsureQtApp();
    orv::InstallQtServices();
    QGuiApplication::clipboard()->clear();
    orv_test::ModalSteps steps({{"", [](QWidget* box) {
                                     // Keys go where the focus is, as a user's do.
                                     QWidget* focus = box->focusWidget() != nullptr ? box->focusWidget() : box;
                                     QTest::keyClick(focus, Qt::Key_C, Qt::ControlModifier);
                                     QTest::keyClick(focus, Qt::Key_Return);
                                 }}});
    EXPECT_EQ(orv::MessageBox("Empty trait\r\nof the sample", "Marker errors", orv::MB_OK), orv::IDOK);
    orv::SetMessageBoxHandler(nullptr);
    EXPECT_EQ(steps.Done(), 1u);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "Empty trait\nof the sample");
}

TEST(MessageBoxFitsTheScreen, UnprintableBytesAreShownEscaped) {
    struct Case {
        std::string bytes;
        QString shown;
    };
    const Case cases[] = {
        {"two\r\nlines\nthree", "two\nlines\nthree"},  // line ends
        {"a\tb", "a\tb"},                               // a tab stays
        {std::string("nul\0x", 5), "nul\\x00x"},
        {"\x01\x1b[2J\x7f", "\\x01\\x1B[2J\\x7F"},        // control bytes
        {"lone\rreturn", "lone\\x0Dreturn"},           // a return that ends no line is data
        {"caf\xc3\xa9", QString::fromUtf8("caf\xc3\xa9")},  // valid UTF-8 shows as such
        {"\xe9t\xe9", QString::fromUtf8("\xc3\xa9t\xc3\xa9")},  // else Windows-1252
        {"\x81\x8d", "\\x81\\x8D"},                      // bytes the code page leaves undefined
        {"abc\xe2\x80\xae" "fdp.exe", "abc\\u202Efdp.exe"},  // a direction override
    };
    for (const Case& c : cases) EXPECT_EQ(orv::MessageBoxDisplayText(c.bytes).toStdString(), c.shown.toStdString());

    // And so in the box shown.
    int answer = 0;
    const Look look = ShowAndLook(std::string("Codes not found: str. 1|PK\x03\x04\x01|\x7f\x00;", 33), orv::MB_OK,
                                  QDialogButtonBox::Ok, "messagebox_bytes.png", &answer);
    ASSERT_TRUE(look.seen);
    EXPECT_EQ(look.text.toStdString(), "Codes not found: str. 1|PK\\x03\\x04\\x01|\\x7F\\x00;");
}

}  // namespace
