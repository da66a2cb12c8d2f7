// Save As Metafile and Edit/Copy of the marked pedigree, and the pedigree-structure
// overview of the navigator tree (printing and copy), on the reference screen of 768
// pixels over 162 mm and scripted A4 pages at 600 dots per inch.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include "framework/ui/clipboard.h"
#include "framework/ui/filedialogs.h"
#include "pictures_fixture.h"

namespace {

using namespace orv;
using namespace orv_apptest;
using Strings = std::vector<std::string>;

CRecordingDC ReferenceScreen() {
    CRecordingDC screen;
    screen.SetDeviceCaps(VERTRES, 768);
    screen.SetDeviceCaps(VERTSIZE, 162);
    return screen;
}

class AppMetafile : public PictureTest {};

TEST_F(AppMetafile, PictureUnitsFrameAndText) {
    CVesku1View* view = OpenBuilt([](CVesku1Doc& d) {
        AddNuclear(d, "P", {1});
        orv::smptest::AddTrait<int32_t>(d, 1, TraitChar::kInteger, "Age", {40, 38, 9}, kMissingInt);
    });
    ASSERT_NE(view, nullptr);
    view->m_nMarkedPedigree = 1;
    const CRecordingDC screen = ReferenceScreen();
    // Row 50 x (768/768) / (162/162) = 50, cell 75, hundredths of a mm per pixel 16200/768 = 21.
    // The trio's grid is 2 x 1: w = 4, t = 3, h = 3 + 1 + 1 = 5: 300 x 300 pixels.
    CEnhMetaFile mf = view->MakePedigreeMetafile(screen);
    EXPECT_EQ(view->m_nPrintRowHeight, 50);
    EXPECT_EQ(view->m_nPrintCellWidth, 75);
    EXPECT_EQ(mf.frame, (CRect{0, 0, 300 * 21, 300 * 21}));
    EXPECT_EQ(mf.description, "Structure");
    EXPECT_EQ(mf.ops[0].ToString(), "SelectFont(40,0,400,0,0,0,0,\"Times New Roman\")");
    EXPECT_EQ(mf.ops[1].ToString(), "SelectPen(0,5,0)");
    EXPECT_EQ(mf.ops[2].ToString(), "TextOut(0,50,\"Pedigree P\")");
    // The picture from (0, 100), cell 75 x 75, symbol (int)(0.35 x 75) = 26: the father at
    // (37, 137), his label estimated (no attribute context): "Pf" is 36 x 46.
    Strings shapes;
    for (const auto& op : mf.ops)
        if (op.name == "Rectangle" || op.name == "TextOut") shapes.push_back(op.ToString());
    EXPECT_EQ(shapes[1], "Rectangle(11,111,63,163)");
    EXPECT_EQ(shapes[2], "TextOut(19,114,\"Pf\")");

    view->m_pLabelTrait = view->GetDocument()->traitList[0].get();
    mf = view->MakePedigreeMetafile(screen);
    EXPECT_EQ(view->m_nPrintCellWidth, 165);  // (int)(2.2 x 75)
    EXPECT_EQ(mf.frame, (CRect{0, 0, 4 * 165 * 21, 300 * 21}));
    EXPECT_EQ(Count(TextsOf(mf.ops), "40"), 1);  // the father's age
}

TEST_F(AppMetafile, SaveAsMetafileNamesTheFile) {
    CVesku1View* view = OpenBuilt([](CVesku1Doc& d) { AddNuclear(d, "P", {2}); });
    ASSERT_NE(view, nullptr);
    view->GetDocument()->SetTitle("family.data.smp");
    ScriptedFileDialogs dialogs;
    const std::string dir = m_dir.path().toStdString();
    // Nothing marked: nothing asked.
    view->OnCmdMsg(res::ID_SAVE_AS_METAFILE, CN_COMMAND, nullptr, nullptr);
    EXPECT_TRUE(dialogs.Requests().empty());

    view->m_nMarkedPedigree = 1;
    struct Case {
        std::string chosen, written;
    };
    QDir(m_dir.path()).mkdir("a.b");
    const Case cases[] = {
        {dir + "/out.wmf", dir + "/out.emf"},
        {dir + "/plain", dir + "/plain.emf"},
        {dir + "/a.b/name", dir + "/a.b/name.emf"},  // a dot in a folder is no extension
    };
    for (const Case& c : cases) {
        dialogs.Answer(c.chosen);
        view->OnCmdMsg(res::ID_SAVE_AS_METAFILE, CN_COMMAND, nullptr, nullptr);
        QFile file(QString::fromStdString(c.written));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.written;
        const QByteArray bytes = file.readAll();
        EXPECT_EQ(bytes.mid(40, 4), QByteArray(" EMF"));
        EXPECT_TRUE(bytes.contains(QByteArray("S\0t\0r\0u\0c\0t\0u\0r\0e\0", 18)));
    }
    ASSERT_EQ(dialogs.Requests().size(), 3u);
    const FileDialogRequest& r = dialogs.Requests()[0];
    EXPECT_FALSE(r.open);  // a save dialog: new names are allowed
    EXPECT_EQ(r.initialPath, "family");
    EXPECT_EQ(r.filters, (std::vector<FileFilter>{{"Windows Metafiles (*.emf)", "*.emf"}}));
    EXPECT_EQ(r.defaultExtension, "");

    // Cancel: nothing written, nothing said.
    const size_t before = QDir(m_dir.path()).entryList(QDir::Files).size();
    view->OnCmdMsg(res::ID_SAVE_AS_METAFILE, CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files).size(), before);
    EXPECT_TRUE(m_boxes->Texts().empty());
}

// The saved file read by an outside reader: emf2svg-conv (Debian package emf2svg) converts
// it, and its SVG holds the pedigree's shapes (two men as squares, two women as circles of
// the same size, the mating node, the lines) and its labels, each once.
TEST_F(AppMetafile, AnOutsideReaderConvertsTheSavedFile) {
    const QString converter = QStandardPaths::findExecutable("emf2svg-conv");
    ASSERT_FALSE(converter.isEmpty()) << "emf2svg-conv not found: install the Debian package emf2svg (scripts/setup.sh)";
    CVesku1View* view = OpenBuilt([](CVesku1Doc& d) { AddNuclear(d, "P", {1, 2}); });
    ASSERT_NE(view, nullptr);
    view->m_nMarkedPedigree = 1;
    ScriptedFileDialogs dialogs;
    const QString emf = m_dir.filePath("family.emf");
    const QString svg = m_dir.filePath("family.svg");
    dialogs.Answer(emf.toStdString());
    view->OnCmdMsg(res::ID_SAVE_AS_METAFILE, CN_COMMAND, nullptr, nullptr);
    ASSERT_TRUE(QFile::exists(emf));

    QProcess reader;
    reader.start(converter, {"-i", emf, "-o", svg});
    ASSERT_TRUE(reader.waitForFinished(30000));
    EXPECT_EQ(reader.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
    QFile out(svg);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(out.readAll());
    EXPECT_TRUE(text.startsWith("<?xml") || text.contains("<svg")) << text.left(200).toStdString();
    for (const char* label : {"Pedigree P", "Pf", "Pm", "Pc1", "Pc2"})
        EXPECT_EQ(text.count(QString("<![CDATA[%1]]>").arg(label)), 1) << label;
    // The two men as squares and the two women as circles of the same size; the mating node
    // is a smaller circle; the lines of descent are paths.
    const QRegularExpression square(R"re(<rect [^>]*width="([0-9.]+)" height="([0-9.]+)")re");
    const QRegularExpression circle(R"re(<ellipse [^>]*rx="([0-9.]+)" ry="([0-9.]+)")re");
    QStringList squares, circles;
    for (auto it = square.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        squares << m.captured(1) + "x" + m.captured(2);
    }
    for (auto it = circle.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        circles << QString::number(2 * m.captured(1).toDouble()) + "x" + QString::number(2 * m.captured(2).toDouble());
    }
    ASSERT_EQ(squares.size(), 2);
    ASSERT_EQ(circles.size(), 3);
    const QString symbol = squares[0];
    EXPECT_EQ(squares[1], symbol);
    EXPECT_EQ(circles.count(QString::number(symbol.section('x', 0, 0).toDouble()) + "x" +
                            QString::number(symbol.section('x', 1, 1).toDouble())),
              2);
    EXPECT_GE(text.count("<path "), 4);
}

TEST_F(AppMetafile, CopyPutsThePictureOnTheClipboardAndRulesFollowTheMark) {
    CVesku1View* view = OpenBuilt([](CVesku1Doc& d) { AddNuclear(d, "P", {1}); });
    ASSERT_NE(view, nullptr);
    for (uint32_t id : {res::ID_EDIT_COPY_PICTURE, res::ID_SAVE_AS_METAFILE}) {
        CCmdUI off(id);
        view->m_nMarkedPedigree = -1;
        off.DoUpdate(view);
        EXPECT_FALSE(off.m_bEnabled) << id;
        CCmdUI on(id);
        view->m_nMarkedPedigree = 1;
        on.DoUpdate(view);
        EXPECT_TRUE(on.m_bEnabled) << id;
    }
    QGuiApplication::clipboard()->setText("before");
    view->m_nMarkedPedigree = -1;
    view->OnCmdMsg(res::ID_EDIT_COPY_PICTURE, CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");  // nothing marked, nothing copied
    view->m_nMarkedPedigree = 1;
    view->OnCmdMsg(res::ID_EDIT_COPY_PICTURE, CN_COMMAND, nullptr, nullptr);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->hasImage());
    for (const char* type : {kMimeEmf, kMimeSvg, kMimePng}) EXPECT_TRUE(data->hasFormat(type)) << type;
    EXPECT_TRUE(data->data(kMimeSvg).contains("Pedigree P"));
}

// ---------------------------------------------------------------------------------------

class AppStructurePrint : public PictureTest {
protected:
    ScriptedPrintService printer;
};

TEST_F(AppStructurePrint, TypeTable) {
    struct Case {
        std::vector<int> children;
        int type;   // -1: large
        int width;  // block width in cells
    };
    const Case cases[] = {
        {{1}, 12, 4}, {{2}, 13, 4}, {{1, 1}, 9, 4}, {{1, 2}, 10, 4}, {{2, 1}, 10, 4}, {{2, 2}, 11, 4},
        {{1, 1, 1}, 5, 4}, {{1, 2, 2}, 7, 4}, {{2, 2, 2}, 8, 4},                  // three children: 4 cells
        {{1, 1, 1, 1}, 0, 5}, {{2, 1, 2, 1}, 2, 5}, {{2, 2, 2, 2}, 4, 5},         // four: 5 cells
        {{1, 1, 1, 1, 1}, -1, 6},                                                 // five: large
        {{0}, -1, 4}, {{3}, -1, 4}, {{1, 0}, -1, 4}, {{1, 1, 7}, -1, 4},  // a sex other than 1 or 2: large
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.children));
        CVesku1Doc doc;
        AddNuclear(doc, "F", c.children);
        orv::smptest::BuildStructure(doc);
        CPedigreeCanvas canvas;
        CStructureOverview overview;
        overview.Classify(doc, canvas);
        int typed = -1;
        for (int t = 0; t < CStructureOverview::kTypes; ++t)
            if (overview.m_nTypeCount[static_cast<size_t>(t)] == 1) typed = t;
        EXPECT_EQ(typed, c.type);
        EXPECT_EQ(overview.m_nLargeCount, c.type < 0 ? 1 : 0);
        if (c.type >= 0)
            EXPECT_EQ(overview.m_nTypeWidth[static_cast<size_t>(c.type)], c.width);
        else
            EXPECT_EQ(overview.m_pnLargeWidth[0], c.width);
    }
}

TEST_F(AppStructurePrint, HundredTriosPrintTwoBlocks) {
    CVesku1View* view = OpenBuilt([](CVesku1Doc& d) { Trios(d, 60, 40); });
    ASSERT_NE(view, nullptr);
    CSTrViev* tree = TreeOf(view);
    ASSERT_NE(tree, nullptr);
    tree->OnCmdMsg(res::ID_SAMPLE_PRINT_PREVIEW, CN_COMMAND, nullptr, nullptr);
    ASSERT_EQ(printer.Jobs().size(), 1u);
    // Row 4 x 7016 / 297 = 94, cell (int)(1.5 x (4 x 4960 / 210)) = 141.
    EXPECT_EQ(tree->m_structure.m_nStructRowHeight, 94);
    EXPECT_EQ(tree->m_structure.m_nStructCellWidth, 141);
    EXPECT_TRUE(tree->m_structure.m_pnLargePedigree.empty());  // freed at the end
    ASSERT_EQ(printer.Jobs()[0].pages.size(), 1u);
    const Strings texts = OpsNamed(printer.Jobs()[0].pages[0], {"TextOut"});
    // Page number at (3R, 0), the title at (7R, R); the two type blocks in the first row
    // (y = 2R), labels at (x + 2R, y + 2R), the second 4 cells to the right.
    EXPECT_EQ(texts[0], "TextOut(282,0,\"1\")");
    EXPECT_EQ(texts[1], "TextOut(658,94,\"Pedigree structure of sample Fixture\")");
    EXPECT_EQ(Count(texts, "TextOut(188,376,\"60 pedigrees\")"), 1);
    EXPECT_EQ(Count(texts, "TextOut(752,376,\"40 pedigrees\")"), 1);
    EXPECT_EQ(Count(TextsOf(printer.Jobs()[0].pages[0]), "60 pedigrees"), 1);
    EXPECT_EQ(Count(TextsOf(printer.Jobs()[0].pages[0]), "40 pedigrees"), 1);
}

TEST_F(AppStructurePrint, OneTrioPrintedAndCopied) {
    CVesku1View* view = OpenBuilt([](CVesku1Doc& d) { AddNuclear(d, "Q7", {2}); });
    ASSERT_NE(view, nullptr);
    CSTrViev* tree = TreeOf(view);
    ASSERT_NE(tree, nullptr);
    tree->OnCmdMsg(res::ID_SAMPLE_PRINT, CN_COMMAND, nullptr, nullptr);
    ASSERT_EQ(printer.Jobs().size(), 1u);
    EXPECT_EQ(printer.DialogsShown(), 1);
    EXPECT_EQ(Count(TextsOf(printer.Jobs()[0].pages[0]), "Ped. Q7"), 1);

    // The copy: R = (int)(18 x 1 / 1) = 18 on the reference screen, the block 4 cells of 27;
    // S = 4: (int)(sqrt(20) + 1) = 5 cells, W = 135.
    const CRecordingDC screen = ReferenceScreen();
    CStructureOverview overview;
    const CEnhMetaFile mf = overview.Copy(screen, *view->GetDocument(), *view->m_pPedigreeCanvas);
    EXPECT_EQ(mf.description, "Structure");
    EXPECT_EQ(mf.frame, (CRect{0, 0, 21 * 135, 23 * 135}));
    const Strings texts = OpsNamed(mf.ops, {"TextOut"});
    EXPECT_EQ(texts[0], "TextOut(126,18,\"Pedigree structure of sample Fixture\")");
    EXPECT_EQ(texts[1], "TextOut(0,54,\"Ped. 1 \")");
    EXPECT_TRUE(overview.m_pnLargePedigree.empty());

    // Through the tree's Edit/Copy: on the clipboard.
    QGuiApplication::clipboard()->clear();
    tree->OnCmdMsg(res::ID_EDIT_COPY_PICTURE, CN_COMMAND, nullptr, nullptr);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->hasFormat(kMimeEmf));
    EXPECT_TRUE(data->data(kMimeSvg).contains("Pedigree structure of sample Fixture"));
}

TEST_F(AppStructurePrint, LargeOnesTallestThenMostMembersThenInOrder) {
    CVesku1Doc doc;
    AddNuclear(doc, "N5a", {1, 1, 1, 1, 1});     // p0: 7 members, one generation of children
    AddThreeGenerations(doc, "G");               // p1: taller
    AddNuclear(doc, "N6", {1, 1, 1, 1, 1, 1});   // p2: 8 members
    AddNuclear(doc, "N5b", {2, 1, 2, 1, 2});     // p3: 7 members
    orv::smptest::BuildStructure(doc);
    CPedigreeCanvas canvas;
    CStructureOverview overview;
    overview.Classify(doc, canvas);
    EXPECT_EQ(overview.m_pnLargePedigree, (std::vector<int32_t>{1, 2, 0, 3}));
    EXPECT_EQ(overview.m_pnLargeHeight, (std::vector<int32_t>{7, 5, 5, 5}));
    EXPECT_EQ(overview.m_pnLargeMembers, (std::vector<int32_t>{5, 8, 7, 7}));
}

TEST_F(AppStructurePrint, RowsWidenButTheLast) {
    struct Case {
        std::vector<int32_t> widths;
        int rowWidth;
        std::vector<int32_t> widened;
    };
    const Case cases[] = {
        {{5, 5, 5, 5}, 120, {6, 6, 5, 5}},   // leftover 20 over two blocks: one cell each
        {{5, 5, 5, 5}, 125, {6, 6, 5, 5}},   // 25 / 2 / 10 = 1
        {{5, 5, 5, 5}, 200, {5, 5, 5, 5}},   // one row: the last, not widened
        {{3, 9, 4}, 100, {10, 10, 4}},       // each row one block: 70, then 10 left over
    };
    for (const Case& c : cases) {
        CStructureOverview overview;
        overview.m_nStructCellWidth = 10;
        overview.m_pnLargeWidth = c.widths;
        overview.WidenRows(c.rowWidth);
        EXPECT_EQ(overview.m_pnLargeWidth, c.widened);
    }
    for (auto [sum, cells] : std::vector<std::pair<int, int>>{{20, 11}, {0, 1}, {45, 16}, {4, 5}})
        EXPECT_EQ(CStructureOverview::CopyWidthCells(sum), cells) << sum;
}

TEST_F(AppStructurePrint, OverTwentyPages) {
    // Pages 40 mm high and 20 mm wide: one block per row and one row per page.
    printer.SetPage({4960, 400, 20, 40});
    CVesku1View* view = OpenBuilt([](CVesku1Doc& d) {
        for (int i = 0; i < 25; ++i) AddNuclear(d, "L" + std::to_string(i + 1), {1, 1, 1, 1, 1});
    });
    ASSERT_NE(view, nullptr);
    CSTrViev* tree = TreeOf(view);
    ASSERT_NE(tree, nullptr);
    tree->OnCmdMsg(res::ID_FILE_PRINT_PREVIEW, CN_COMMAND, nullptr, nullptr);
    ASSERT_EQ(printer.Jobs().size(), 1u);
    EXPECT_EQ(tree->m_structure.m_nPageStart.size(), 25u);
    ASSERT_EQ(printer.Jobs()[0].pages.size(), 25u);
    for (size_t k = 0; k < 25; ++k) {
        EXPECT_EQ(Count(TextsOf(printer.Jobs()[0].pages[k]), "Ped. L" + std::to_string(k + 1)), 1) << k;
    }
}

}  // namespace
