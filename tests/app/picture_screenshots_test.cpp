// Pictures for a person to look at, written next to the test program: the sheet with its
// pedigree pictures, the marked pedigree's metafile, and the first printed pages of the
// table and of the structure overview (A4 at 150 dots per inch). Each is checked not blank.
#include <gtest/gtest.h>

#include <QImage>

#include "framework/ui/metafileimage.h"
#include "pictures_fixture.h"
#include "tests/common/test_files.h"

namespace {

using namespace orv;
using namespace orv_apptest;

const ScriptedPage kA4At150{1240, 1754, 210, 297};

// Share of pixels that are not white.
double Inked(const QImage& image) {
    qint64 inked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) inked += image.pixelColor(x, y).lightness() < 200 ? 1 : 0;
    return static_cast<double>(inked) / (static_cast<double>(image.width()) * image.height());
}

void Save(const QImage& image, const char* name) {
    EXPECT_TRUE(image.save(QString(ORV_TEST_ARTIFACT_DIR) + "/" + name)) << name;
    EXPECT_GT(Inked(image), 0.002) << name;
}

class PictureShots : public PictureTest {
protected:
    CVesku1View* OpenExample() {
        auto* doc = dynamic_cast<CVesku1Doc*>(m_app->OpenDocumentFile(orv_test::ExampleCopy("example.smp")));
        Pump();
        return doc != nullptr ? dynamic_cast<CVesku1View*>(doc->m_pView) : nullptr;
    }
};

using AppPedigreePictureShot = PictureShots;
using AppMetafileShot = PictureShots;
using AppSheetPrintShot = PictureShots;
using AppStructurePrintShot = PictureShots;

TEST_F(AppPedigreePictureShot, SheetWithPictures) {
    CVesku1View* view = OpenExample();
    ASSERT_NE(view, nullptr);
    view->m_nColWidth[1] = 160;
    view->m_nSelectedRow = 4;
    view->OnUpdate(nullptr, 0, nullptr);
    Pump();
    Save(view->viewport()->grab().toImage(), "pedigree_pictures.png");
}

TEST_F(AppMetafileShot, MarkedPedigree) {
    CVesku1View* view = OpenExample();
    ASSERT_NE(view, nullptr);
    view->m_nMarkedPedigree = 2;
    CRecordingDC screen;  // the reference display, square pixels
    screen.SetDeviceCaps(VERTRES, 768);
    screen.SetDeviceCaps(VERTSIZE, 162);
    screen.SetDeviceCaps(HORZRES, 1024);
    screen.SetDeviceCaps(HORZSIZE, 216);
    Save(MetaFileToImage(view->MakePedigreeMetafile(screen)), "pedigree_metafile.png");
}

TEST_F(AppSheetPrintShot, TablePageOne) {
    CVesku1View* view = OpenExample();
    ASSERT_NE(view, nullptr);
    ScriptedPrintService printer;
    printer.SetPage(kA4At150);
    printer.DrawImages(true);
    view->OnCmdMsg(res::ID_SAMPLE_PRINT_PREVIEW, CN_COMMAND, nullptr, nullptr);
    ASSERT_EQ(printer.Jobs().size(), 1u);
    ASSERT_FALSE(printer.Jobs()[0].images.empty());
    Save(printer.Jobs()[0].images[0], "print_table_page1.png");
}

TEST_F(AppStructurePrintShot, StructurePageOne) {
    CVesku1View* view = OpenExample();
    ASSERT_NE(view, nullptr);
    CSTrViev* tree = TreeOf(view);
    ASSERT_NE(tree, nullptr);
    ScriptedPrintService printer;
    printer.SetPage(kA4At150);
    printer.DrawImages(true);
    tree->OnCmdMsg(res::ID_SAMPLE_PRINT_PREVIEW, CN_COMMAND, nullptr, nullptr);
    ASSERT_EQ(printer.Jobs().size(), 1u);
    ASSERT_FALSE(printer.Jobs()[0].images.empty());
    Save(printer.Jobs()[0].images[0], "print_structure_page1.png");
}

}  // namespace
