#include <gtest/gtest.h>

#include "framework/core/msgbox.h"

namespace {

TEST(MessageBox, RecorderCapturesTextsCaptionsAndScriptedAnswers) {
    orv::MessageBoxRecorder rec;
    rec.Answer(orv::IDNO);
    EXPECT_EQ(orv::MessageBox("Save changes ?", "", orv::MB_YESNOCANCEL), orv::IDNO);
    EXPECT_EQ(orv::MessageBox("Bad file !", "ORV"), orv::IDOK);
    // With the script used up, a question gets its first button.
    EXPECT_EQ(orv::MessageBox("Continue ?", "Simulation", orv::MB_YESNO | orv::MB_ICONQUESTION), orv::IDYES);
    const auto boxes = rec.Boxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].text, "Save changes ?");
    EXPECT_EQ(boxes[0].caption, "vesku1");
    EXPECT_EQ(boxes[0].flags, unsigned(orv::MB_YESNOCANCEL));
    EXPECT_EQ(boxes[0].answer, orv::IDNO);
    EXPECT_EQ(boxes[1].caption, "ORV");
    EXPECT_EQ(boxes[2].caption, "Simulation");
    EXPECT_EQ(rec.Texts(), (std::vector<std::string>{"Save changes ?", "Bad file !", "Continue ?"}));
}

TEST(MessageBox, NestedRecorderRestoresTheOuterOne) {
    orv::MessageBoxRecorder outer;
    {
        orv::MessageBoxRecorder inner;
        orv::MessageBox("inner");
        EXPECT_EQ(inner.Texts().size(), 1u);
    }
    orv::MessageBox("outer");
    EXPECT_EQ(outer.Texts(), std::vector<std::string>{"outer"});
}

TEST(MessageBox, DefaultAnswersAreTheFirstButton) {
    EXPECT_EQ(orv::DefaultAnswer(orv::MB_OK), orv::IDOK);
    EXPECT_EQ(orv::DefaultAnswer(orv::MB_OKCANCEL | orv::MB_ICONWARNING), orv::IDOK);
    EXPECT_EQ(orv::DefaultAnswer(orv::MB_YESNO), orv::IDYES);
    EXPECT_EQ(orv::DefaultAnswer(orv::MB_YESNOCANCEL), orv::IDYES);
    EXPECT_EQ(orv::DefaultAnswer(orv::MB_RETRYCANCEL), orv::IDRETRY);
    EXPECT_EQ(orv::DefaultAnswer(orv::MB_ABORTRETRYIGNORE), orv::IDABORT);
}

// A question whose safe answer is the second button (not writing over a file) makes that
// button the default: what an unanswered recorder and the default handler answer too.
TEST(MessageBox, TheSecondButtonIsTheDefaultWhenAsked) {
    EXPECT_EQ(orv::DefaultAnswer(orv::MB_YESNO | orv::MB_DEFBUTTON2), orv::IDNO);
    EXPECT_EQ(orv::DefaultAnswer(orv::MB_YESNOCANCEL | orv::MB_DEFBUTTON2 | orv::MB_ICONQUESTION), orv::IDNO);
    EXPECT_EQ(orv::DefaultAnswer(orv::MB_OKCANCEL | orv::MB_DEFBUTTON2), orv::IDCANCEL);
    EXPECT_EQ(orv::DefaultAnswer(orv::MB_RETRYCANCEL | orv::MB_DEFBUTTON2), orv::IDCANCEL);
    EXPECT_EQ(orv::DefaultAnswer(orv::MB_ABORTRETRYIGNORE | orv::MB_DEFBUTTON2), orv::IDRETRY);
    EXPECT_EQ(orv::DefaultAnswer(orv::MB_OK | orv::MB_DEFBUTTON2), orv::IDOK);
    orv::MessageBoxRecorder boxes;
    EXPECT_EQ(orv::MessageBox("Overwrite?", "", orv::MB_YESNO | orv::MB_DEFBUTTON2), orv::IDNO);
    EXPECT_EQ(boxes.Boxes().at(0).answer, orv::IDNO);
}

}  // namespace
