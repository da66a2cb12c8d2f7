/*
 * Supplies the application's resources as code: a string table looked up by id, the main menu
 * tree, the accelerator keys, the toolbar's button list, and small pictures painted on demand into
 * pixmaps. The strings and the icon recipes live in function-local static maps that are built once
 * on first use and only read afterwards. The menu, accelerator and toolbar lists are built anew as
 * values on each call. Icons and toolbar pictures go through one painter routine, DrawShape, while
 * LoadBitmap paints its own pictures. Every lookup answers an unknown id with an empty value
 * (empty string, null QIcon or null QPixmap), and no call depends on another having run first.
 */
#include "res/appres.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <cmath>
#include <map>

#include "res/resource.h"
#include "framework/core/msgbox.h"

namespace orv::res {

// ---------------------------------------------------------------------------------------
// String table

std::string LoadString(uint32_t id) {
    // Function-local static, so the map is built on the first call and every later call reuses it
    // (C++11 makes that first construction thread-safe). Values are split on "\n" by their
    // readers; a value with no "\n", such as AFX_IDS_MDICHILD's, is a single field.
    static const std::map<uint32_t, std::string> table = {
        // The main frame's string: only its first field ("ORV") is used, as the title.
        {IDR_MAINFRAME, "ORV\n\nSimulation\nORV SimulFiles(*.sim)\n.sim\nORV.SimulationDoc\nORV Simulation"},
        {IDR_SAMPLE_TYPE, "ORV\n\nSample\nORV Files(*.smp)\n.smp\nORV.Document\nORV Document"},
        {IDR_SIMULATION_TYPE, "ORV\n\nSimulation\nORV SimulFiles(*.sim)\n.sim\nORV.SimulationDoc\nORV Simulation"},
        {IDR_MARKERSET_TYPE, "ORV\n\nMarkerSet\nORV SetFiles(*.set)\n.set\nORV.MarkerSetDoc\nORV MarkerSet"},
        {AFX_IDS_APP_TITLE, ::orv::kAppTitle},
        {AFX_IDS_IDLEMESSAGE, "Ready"},
        // Status-bar prompts of the class library's own commands (prompt, then tool tip).
        {ID_FILE_NEW, "Create a new document\nNew"},
        {ID_FILE_OPEN, "Open an existing document\nOpen"},
        {ID_FILE_CLOSE, "Close the active document\nClose"},
        {ID_FILE_SAVE, "Save the active document\nSave"},
        {ID_FILE_SAVE_AS, "Save the active document with a new name\nSave As"},
        {ID_FILE_PRINT_SETUP, "Change the printer and printing options\nPrint Setup"},
        {ID_FILE_PRINT, "Print the active document\nPrint"},
        {ID_FILE_PRINT_PREVIEW, "Display full pages\nPrint Preview"},
        {ID_EDIT_CUT, "Cut the selection and put it on the Clipboard\nCut"},
        {ID_EDIT_COPY, "Copy the selection and put it on the Clipboard\nCopy"},
        {ID_EDIT_FIND, "Find the selected individual\nFind"},
        {ID_EDIT_PASTE, "Insert Clipboard contents\nPaste"},
        {ID_EDIT_UNDO, "Undo the last action\nUndo"},
        {ID_WINDOW_NEW, "Open another window for the active document\nNew Window"},
        {ID_WINDOW_ARRANGE, "Arrange icons at the bottom of the window\nArrange Icons"},
        {ID_WINDOW_CASCADE, "Arrange windows so they overlap\nCascade Windows"},
        {ID_WINDOW_TILE_HORZ, "Arrange windows as non-overlapping tiles\nTile Windows"},
        {ID_WINDOW_TILE_VERT, "Arrange windows as non-overlapping tiles\nTile Windows"},
        {ID_APP_ABOUT, "Display program information, version number and copyright\nAbout"},
        {ID_APP_EXIT, "Quit the application; prompts to save documents\nExit"},
        {ID_HELP_INDEX, "Opens Help\nHelp Topics"},
        {ID_HELP_FINDER, "List Help topics\nHelp Topics"},
        {ID_HELP_USING, "Display instructions about how to use help\nHelp"},
        {ID_CONTEXT_HELP, "Display help for clicked on buttons, menus and windows\nHelp"},
        {ID_HELP, "Display help for current task or command\nHelp"},
        {ID_NEXT_PANE, "Switch to the next window pane\nNext Pane"},
        {ID_PREV_PANE, "Switch back to the previous window pane\nPrevious Pane"},
        {ID_VIEW_TOOLBAR, "Show or hide the toolbar\nToggle ToolBar"},
        {ID_VIEW_STATUS_BAR, "Show or hide the status bar\nToggle StatusBar"},
        {AFX_IDS_MDICHILD, "Activate this window"},
        // The graph window's commands (Add Curve has none).
        {ID_EDIT_GRAPH, "Edit graph properties\nEdit Graph"},
        // The Simulation window's commands.
        {ID_MODEL_PARAMETERS, "Show the estimates of the active model in every iteration\nModel Parameters"},
        {ID_SIMUL_ANALOG, "Show the simulation analogues of the active model's estimates\nSimul Analog"},
        {ID_CORRELATIONS, "Show the mean partial correlations between pedigree positions\nCorrelations"},
        {ID_NEW_LH_RATIO, "Add a likelihood-ratio test of two analysis models\nNew LH Ratio"},
        {ID_NEW_STAT_VALUE, "Add a statistic over the iterations\nNew Stat Value"},
        {ID_NEW_JOINT_DISTRIBUTION, "Build the joint distribution of several tests' P-values over the iterations\nNew Joint Distribution"},
        {ID_NEW_JOINT_TYPE1, "Estimate the type I errors of a joint test against other simulation files\nJoint Type I Errors"},
        {ID_CLEAR_ITERATIONS, "Delete every iteration of the serial analysis\nClear Iterations"},
        {ID_SERIAL_RUN, "Run the serial analysis: add the iterations the run panel asks for\nRun"},
        {ID_SERIAL_CANCEL, "Stop the serial analysis after the model it is running\nCancel"},
        {ID_SERIAL_RUN_SET, "Repeat the serial analysis for a range of values of one trait-model parameter\nRun Set"},
        {ID_SERIAL_NEW_SIMULATION, "Create a new simulation document\nNew Simulation"},
        {ID_SHOW_PEDIGREE, "Show selected pedigree\nShow pedigree"},
        {ID_CURVES_NEW, "Open new scatter plot window"},
        {ID_CURVES_LOAD, "Load saved scatterplot with curve"},
        {ID_CURVES_INFO, "View curve information"},
        {ID_CURVES_SUBGROUP, "Include subgroups for current scatter plot window"},
        {ID_VIEW_SELECTED_PEDIGREE, "Show selected pedigree on graphs"},
    };
    // The recent-file commands all share one text, and the range test runs before the map lookup,
    // so those ids need no entries of their own; ID_FILE_MRU_FILE1 itself returns "Open this
    // document".
    if (id >= ID_FILE_MRU_FILE1 && id <= ID_FILE_MRU_FILE16) return "Open this document";
    auto it = table.find(id);
    // An id that is in neither the range nor the map gives an empty string, so a caller cannot
    // tell a missing string from an empty one.
    return it == table.end() ? std::string() : it->second;
}

// ---------------------------------------------------------------------------------------
// Menu 128

std::vector<MenuItemDef> MainMenu() {
    // The tree is built fresh on each call and returned by value. Popups nest to any depth, and a
    // separator fills a slot that has no command. The Sample popup lists only ID_FILE_MRU_FILE1 of
    // the recent-file range, while LoadString answers for the whole range. The Approximation popup
    // ends on a separator.
    return {
        MenuPopup("&Sample",
                  {
                      MenuCommand(ID_FILE_NEW, "&New\tCtrl+N"),
                      MenuCommand(ID_FILE_OPEN, "&Open...\tCtrl+O"),
                      MenuCommand(ID_FILE_CLOSE, "&Close"),
                      MenuCommand(ID_SAMPLE_IMPORT, "&Import\tCtrl+I"),
                      MenuCommand(ID_FILE_SAVE, "&Save\tCtrl+S"),
                      MenuCommand(ID_FILE_SAVE_AS, "Save &As..."),
                      MenuCommand(ID_SAVE_AS_TEXT, "Save As &Text"),
                      MenuCommand(ID_SAVE_AS_METAFILE, "Save As &Metafile"),
                      MenuSeparator(),
                      MenuCommand(ID_SAMPLE_PRINT, "&Print...\tCtrl+P"),
                      MenuCommand(ID_SAMPLE_PRINT_PREVIEW, "Print Pre&view"),
                      MenuCommand(ID_FILE_PRINT_SETUP, "P&rint Setup..."),
                      MenuSeparator(),
                      MenuCommand(ID_FILE_MRU_FILE1, "Recent File"),
                      MenuSeparator(),
                      MenuCommand(ID_APP_EXIT, "E&xit"),
                  }),
        MenuPopup("&Analysis",
                  {
                      MenuPopup("&Segregation", {MenuCommand(ID_SEGREGATION_CONVENTIONAL, "&Conventional"),
                                                 MenuCommand(ID_BI_CROSS_SECTIONAL, "&Bi-Cross-Sectional")}),
                      MenuCommand(ID_BIVARIATE, "&Bivariate"),
                      MenuPopup("&Linkage", {MenuCommand(ID_MARKER_SEGREGATION, "Marker &Segregation"),
                                             MenuCommand(ID_TDT, "&TDT"), MenuCommand(ID_LINKAGE_MARKERS, "&Markers"),
                                             MenuCommand(ID_LINKAGE_MODEL_BASED, "Model &based"),
                                             MenuCommand(ID_LINKAGE_JSL, "&JSL"), MenuCommand(ID_LINKAGE_JSLD, "JSL&D")}),
                      MenuPopup("&Variance Component",
                                {MenuCommand(ID_VC_UNIVARIATE, "&Univariate"), MenuCommand(ID_VC_BIVARIATE, "&Bivariate"),
                                 MenuCommand(ID_PRINCIPAL_PHENOTYPE, "&Principal Phenotype"),
                                 MenuCommand(ID_TRIANGLE_MATRIX, "&Triangle matrix")}),
                      MenuPopup("&Quasi-VCA", {MenuCommand(ID_QUASI_UNIVARIATE, "&Univariate"),
                                               MenuCommand(ID_QUASI_BIVARIATE, "&Bivariate")}),
                      MenuPopup("&External", {MenuCommand(ID_EXTERNAL_FBAT, "&FBAT"), MenuCommand(ID_EXTERNAL_QTDT, "&QTDT"),
                                              MenuCommand(ID_EXTERNAL_INTERVAL_LINKAGE, "&Interval Linkage")}),
                      MenuSeparator(),
                      MenuCommand(ID_SERIAL_ANALYSIS, "Serial &Analysis"),
                  }),
        MenuPopup("&View",
                  {
                      MenuCommand(ID_VIEW_TOOLBAR, "&Toolbar"),
                      MenuCommand(ID_VIEW_STATUS_BAR, "&Status Bar"),
                      MenuSeparator(),
                      MenuCommand(ID_VIEW_STATISTICS, "S&tatistics"),
                      MenuCommand(ID_GENETIC_CORRELATION, "&Genetic correlation"),
                      MenuCommand(ID_INTERNAL_PARAMETERS, "&Internal Parameters"),
                      MenuCommand(ID_VIEW_SELECTED_PEDIGREE, "Selected &Pedigree"),
                      MenuPopup("&Curves", {MenuCommand(ID_CURVES_NEW, "&New"), MenuCommand(ID_CURVES_LOAD, "&Load"),
                                            MenuCommand(ID_CURVES_INFO, "&Info"), MenuCommand(ID_CURVES_SUBGROUP, "&Subgroup")}),
                      MenuSeparator(),
                      MenuCommand(ID_MODEL_PARAMETERS, "&Model Parameters"),
                      MenuCommand(ID_SIMUL_ANALOG, "Simul &Analog"),
                      MenuCommand(ID_CORRELATIONS, "&Correlations"),
                  }),
        MenuPopup("&Edit",
                  {
                      MenuCommand(ID_EDIT_UNDO, "&Undo\tCtrl+Z"),
                      MenuSeparator(),
                      MenuCommand(ID_EDIT_CUT, "Cu&t\tCtrl+X"),
                      MenuCommand(ID_EDIT_COPY_PICTURE, "&Copy\tCtrl+C"),
                      MenuCommand(ID_EDIT_PASTE, "&Paste\tCtrl+V"),
                      MenuCommand(ID_EDIT_DELETE, "&Delete"),
                      MenuSeparator(),
                      MenuPopup("&Add Trait",
                                {MenuCommand(ID_ADD_TRAIT_FORMULA, "&Formula"),
                                 MenuCommand(ID_ADD_TRAIT_STANDARDIZED, "&Standardized"),
                                 MenuCommand(ID_ADD_TRAIT_ADJUSTED, "&Adjusted"),
                                 MenuCommand(ID_ADD_TRAIT_SEX, "Sex  as &Integer"),
                                 MenuCommand(ID_ADD_TRAIT_MISSING_MEAN, "&Missing Mean"),
                                 MenuCommand(ID_ADD_TRAIT_FACTORIZED, "Factorized Mar&ker"),
                                 MenuCommand(ID_ADD_TRAIT_FROM_TEXT, "From &Text File"),
                                 MenuCommand(ID_ADD_TRAIT_FROM_TABLE, "From Ta&ble"),
                                 MenuCommand(ID_MARKER_FROM_ALLELES, "Marker from A&lleles"),
                                 MenuCommand(ID_HAPLOTYPE_RECOVER, "&Haplotype recover"),
                                 MenuCommand(ID_ADD_TRAIT_MINOR_ALLELES, "&Number of Minor Allele"),
                                 MenuCommand(ID_ADD_TRAIT_PEDIGREE_LH, "Pedigree &LH"),
                                 MenuCommand(ID_ADD_TRAIT_PREDICTION, "&Prediction"),
                                 MenuCommand(ID_ADD_TRAIT_PREDICTION_GT, "Prediction &GT"),
                                 MenuCommand(ID_ADD_TRAIT_TRANSMISSION_STATUS, "&Transmission Status")}),
                      MenuPopup("&Edit Trait", {MenuCommand(ID_EDIT_TRAIT_ADJUSTED, "&Adjusted"),
                                                MenuCommand(ID_EDIT_TRAIT_LIST_SELECTED, "&List of selected")}),
                      MenuCommand(ID_EXPORT_FIXED_COLUMNS, "Fixed-Column E&xport..."),
                      MenuSeparator(),
                      MenuCommand(ID_ADD_CURVE, "Add C&urve"),
                      MenuCommand(ID_EDIT_GRAPH, "Edit Cur&ve"),
                      MenuCommand(ID_EDIT_FIND, "&Find"),
                      MenuCommand(ID_SHOW_PEDIGREE, "&Mark Pedigree"),
                  }),
        MenuPopup("A&pproximation",
                  {
                      MenuCommand(ID_APPROX_POLYNOMIAL, "&Polynomial"),
                      MenuCommand(ID_APPROX_EXPONENT, "&Exponent"),
                      MenuCommand(ID_APPROX_LOGARITHM, "&Logaritm"),
                      MenuCommand(ID_APPROX_LOGISTIC, "Lo&gistic"),
                      MenuCommand(ID_APPROX_NORMAL, "&Normal"),
                      MenuCommand(ID_APPROX_STOCHASTIC, "&Stochastic"),
                      MenuCommand(ID_APPROX_GROWTH, "G&rowth"),
                      MenuSeparator(),
                      // the "Empirical" picture popup is appended by the main frame
                  }),
        MenuPopup("S&erial",
                  {
                      MenuPopup("&New", {MenuCommand(ID_SERIAL_NEW_SIMULATION, "&Simulation"),
                                         MenuCommand(ID_NEW_LH_RATIO, "&LH Ratio"),
                                         MenuCommand(ID_NEW_STAT_VALUE, "Stat &Value"),
                                         MenuCommand(ID_NEW_JOINT_DISTRIBUTION, "&Joint Distribution"),
                                         MenuCommand(ID_NEW_JOINT_TYPE1, "Joint &Type I Errors")}),
                      MenuCommand(ID_TRAIT_MODEL, "&Trait Model"),
                      MenuCommand(ID_SERIAL_RUN, "&Run"),
                      MenuCommand(ID_SERIAL_CANCEL, "C&ancel"),
                      MenuCommand(ID_SERIAL_RUN_SET, "Run &Set"),
                      MenuCommand(ID_CLEAR_ITERATIONS, "&Clear Iterations"),
                      MenuPopup("&Pedigrees", {MenuCommand(ID_PEDIGREES_CONSTRUCT, "&Construct")}),
                      MenuPopup("&Markers", {MenuCommand(ID_GENOTYPING_ERRORS, "&Genotyping errors"),
                                             MenuCommand(ID_MARKERS_TO_FILES, "To &Files")}),
                  }),
        MenuPopup("&Window",
                  {
                      MenuCommand(ID_WINDOW_NEW, "&New Window"),
                      MenuCommand(ID_WINDOW_CASCADE, "&Cascade"),
                      MenuCommand(ID_WINDOW_TILE_HORZ, "&Tile"),
                      MenuCommand(ID_WINDOW_ARRANGE, "&Arrange Icons"),
                  }),
        MenuPopup("&Help",
                  {
                      MenuCommand(ID_HELP_TOPICS, "&Topics"),
                      MenuSeparator(),
                      MenuCommand(ID_APP_ABOUT, "&About ORV..."),
                  }),
    };
}

// ---------------------------------------------------------------------------------------
// Accelerator table 128

std::vector<AccelDef> MainAccelerators() {
    // Several entries may name the same command, so one command can have more than one key. Copy
    // answers Ctrl+C and Ctrl+Insert, Paste answers Ctrl+V and Shift+Insert, Undo answers
    // Alt+Backspace and Ctrl+Z, and Cut answers Shift+Delete and Ctrl+X. F6 and Shift+F6 go to the
    // next and the previous pane.
    return {
        {ID_EDIT_COPY, QKeySequence(Qt::CTRL | Qt::Key_C)},
        {ID_EDIT_COPY, QKeySequence(Qt::CTRL | Qt::Key_Insert)},
        {ID_SAMPLE_IMPORT, QKeySequence(Qt::CTRL | Qt::Key_I)},
        {ID_FILE_NEW, QKeySequence(Qt::CTRL | Qt::Key_N)},
        {ID_FILE_OPEN, QKeySequence(Qt::CTRL | Qt::Key_O)},
        {ID_FILE_PRINT, QKeySequence(Qt::CTRL | Qt::Key_P)},
        {ID_FILE_SAVE, QKeySequence(Qt::CTRL | Qt::Key_S)},
        {ID_EDIT_PASTE, QKeySequence(Qt::CTRL | Qt::Key_V)},
        {ID_EDIT_PASTE, QKeySequence(Qt::SHIFT | Qt::Key_Insert)},
        {ID_EDIT_UNDO, QKeySequence(Qt::ALT | Qt::Key_Backspace)},
        {ID_EDIT_UNDO, QKeySequence(Qt::CTRL | Qt::Key_Z)},
        {ID_EDIT_CUT, QKeySequence(Qt::SHIFT | Qt::Key_Delete)},
        {ID_EDIT_CUT, QKeySequence(Qt::CTRL | Qt::Key_X)},
        {ID_NEXT_PANE, QKeySequence(Qt::Key_F6)},
        {ID_PREV_PANE, QKeySequence(Qt::SHIFT | Qt::Key_F6)},
    };
}

// ---------------------------------------------------------------------------------------
// Toolbar 128

std::vector<ToolButtonDef> MainToolBar() {
    // Buttons appear in list order. The two entries with command 0 and empty text sit between the
    // groups, and ToolBarPicture returns a null pixmap for 0, as it does for any id it does not
    // list.
    return {
        {ID_FILE_NEW, QString(), "New"},
        {ID_FILE_OPEN, QString(), "Open"},
        {ID_FILE_SAVE, QString(), "Save"},
        {0, QString(), ""},
        {ID_EDIT_CUT, QString(), "Cut"},
        {ID_EDIT_COPY_PICTURE, QString(), "Copy"},
        {ID_EDIT_PASTE_PROGRAM, QString(), "Paste"},
        {0, QString(), ""},
        {ID_SAMPLE_PRINT, QString(), "Print"},
        {ID_APP_ABOUT, QString(), "About"},
        {ID_MODEL_PARAMETERS, QString(), "Model Parameters"},
        {ID_SIMUL_ANALOG, QString(), "Simul Analog"},
        {ID_CORRELATIONS, QString(), "Correlations"},
        {ID_EDIT_GRAPH, QString(), "Edit Graph"},
        {ID_SHOW_PEDIGREE, QString(), "Show pedigree"},
        {ID_EDIT_FIND, QString(), "Find"},
    };
}

// ---------------------------------------------------------------------------------------
// Pictures, drawn here rather than stored: small, plain and the program's own.

namespace {

// The fourteen shapes DrawShape can paint. An IconDef or a ToolBarPicture case picks one and pairs
// it with a colour and an optional letter.
enum class Shape { Page, Folder, Table, Tree, Male, Female, Couple, Chart, Curve, Marker, Gear, Sigma, Disk, Book };

// One icon's recipe: which shape to draw, the colour for its outline and fill, and a letter drawn
// over it.
struct IconDef {
    Shape shape;
    QColor colour;
    char letter;  // 0: none
};

// Maps an icon id to its recipe. The map is built once on first use and returned by reference, so
// callers share the one table. LoadIcon reads it, and every id in ImageListIcons has an entry
// here; 128 and 327 are in the map but not in that list.
const std::map<uint32_t, IconDef>& IconTable() {
    static const std::map<uint32_t, IconDef> table = {
        {128, {Shape::Couple, QColor(0, 0, 160), 0}},     // the program
        {130, {Shape::Page, QColor(0, 128, 0), 'S'}},     // simulation document
        {143, {Shape::Table, QColor(128, 0, 0), 0}},      // results table
        {327, {Shape::Page, QColor(0, 96, 160), 'V'}},    // saved variant
        {340, {Shape::Folder, QColor(200, 160, 0), 0}},
        {341, {Shape::Book, QColor(0, 0, 160), 0}},       // sample
        {342, {Shape::Couple, QColor(0, 96, 160), 0}},    // pedigrees
        {343, {Shape::Page, QColor(96, 96, 96), 'T'}},    // traits
        {344, {Shape::Chart, QColor(0, 0, 128), 0}},      // model window
        {351, {Shape::Curve, QColor(160, 0, 160), 0}},    // curves
        {425, {Shape::Male, QColor(0, 0, 200), 0}},
        {426, {Shape::Female, QColor(200, 0, 0), 0}},
        {464, {Shape::Page, QColor(0, 0, 200), 'I'}},     // integer trait
        {465, {Shape::Page, QColor(0, 128, 0), 'R'}},     // real trait
        {492, {Shape::Page, QColor(160, 80, 0), 'C'}},    // text-coded trait
        {493, {Shape::Marker, QColor(128, 0, 128), 0}},   // marker
        {494, {Shape::Sigma, QColor(0, 96, 96), 0}},      // formula
        {495, {Shape::Table, QColor(0, 96, 0), 0}},
        {504, {Shape::Tree, QColor(0, 96, 0), 0}},
        {505, {Shape::Gear, QColor(96, 96, 96), 0}},
        {506, {Shape::Gear, QColor(160, 0, 0), 0}},
        {541, {Shape::Chart, QColor(160, 80, 0), 0}},
        {576, {Shape::Folder, QColor(0, 128, 128), 0}},
        {577, {Shape::Page, QColor(128, 0, 0), 'M'}},
        {578, {Shape::Page, QColor(0, 0, 128), 'L'}},
        {579, {Shape::Page, QColor(0, 128, 0), 'V'}},
        {580, {Shape::Curve, QColor(0, 128, 0), 0}},
        {581, {Shape::Marker, QColor(0, 96, 160), 0}},
        {587, {Shape::Disk, QColor(96, 0, 96), 0}},
        {589, {Shape::Sigma, QColor(160, 0, 0), 0}},
        {590, {Shape::Tree, QColor(128, 0, 128), 0}},
    };
    return table;
}

// Paints one shape into a w by h area with its origin at the top-left corner. Many coordinates are
// fixed pixels laid out for a 16-pixel square, and only some edges follow w and h. At the
// toolbar's 16 by 15 only the parts anchored to the bottom move up a pixel, and a much smaller
// size would clip or overlap. The pen is a one-pixel line in c, and each case sets its own brush.
void DrawShape(QPainter& p, Shape shape, const QColor& c, char letter, int w, int h) {
    // With antialiasing off, one-pixel lines land on whole pixels instead of smearing across two;
    // only the Curve case turns it back on.
    p.setRenderHint(QPainter::Antialiasing, false);
    QPen pen(c, 1);
    p.setPen(pen);
    switch (shape) {
        // A page whose top-right corner is cut by the diagonal from (10,1) to (13,4). Only its
        // bottom edge follows h, so its width stays at x 3 to 13 whatever w is.
        case Shape::Page:
            p.setBrush(Qt::white);
            p.drawPolygon(QPolygon({QPoint(3, 1), QPoint(10, 1), QPoint(13, 4), QPoint(13, h - 2), QPoint(3, h - 2)}));
            break;
        // A filled body with a small tab above its left end, both in c.
        case Shape::Folder:
            p.setBrush(c);
            p.drawRect(1, 4, w - 3, h - 7);
            p.drawRect(1, 2, 6, 2);
            break;
        case Shape::Table:
            p.setBrush(Qt::white);
            p.drawRect(1, 2, w - 3, h - 5);
            // Row lines every 3 pixels from y = 5 while y < h - 3: at h = 16 that is y = 5, 8 and
            // 11, and at h = 15 the same three rows, since 11 < 12. The line at x = 6 then splits
            // off a narrow first column.
            for (int y = 5; y < h - 3; y += 3) p.drawLine(1, y, w - 2, y);
            p.drawLine(6, 2, 6, h - 3);
            break;
        // A trunk at x = 3 with two branches to the right, ending in three filled 4-pixel boxes:
        // one at the top of the trunk and one at each branch end.
        case Shape::Tree:
            p.drawLine(3, 3, 3, h - 3);
            p.drawLine(3, 6, 9, 6);
            p.drawLine(3, h - 4, 9, h - 4);
            p.setBrush(c);
            p.drawRect(1, 1, 4, 4);
            p.drawRect(9, 4, 4, 4);
            p.drawRect(9, h - 6, 4, 4);
            break;
        case Shape::Male:
            p.setBrush(c);
            p.drawRect(3, 3, 9, 9);
            break;
        case Shape::Female:
            p.setBrush(c);
            p.drawEllipse(3, 3, 9, 9);
            break;
        // The square and the circle keep fixed blue and red whatever c is; c colours only the line
        // joining them, the stem from its middle and the small filled square at the stem's foot.
        // At w = 16 the circle starts at x = 9 and the stem stands at x = 8.
        case Shape::Couple:
            p.setBrush(QColor(0, 0, 200));
            p.drawRect(1, 2, 5, 5);
            p.setBrush(QColor(200, 0, 0));
            p.drawEllipse(w - 7, 2, 5, 5);
            p.setPen(QPen(c, 1));
            p.drawLine(6, 4, w - 7, 4);
            p.drawLine(w / 2, 4, w / 2, h - 6);
            p.setBrush(c);
            p.drawRect(w / 2 - 2, h - 6, 4, 4);
            break;
        // Axes run along the left and bottom edges. The three bars have tops at y = 8, 4 and 6,
        // and their heights are chosen so that each one ends at y = h - 2, on the base line.
        case Shape::Chart:
            p.drawLine(1, h - 2, w - 2, h - 2);
            p.drawLine(1, 1, 1, h - 2);
            p.setBrush(c);
            p.drawRect(3, 8, 2, h - 10);
            p.drawRect(7, 4, 2, h - 6);
            p.drawRect(11, 6, 2, h - 8);
            break;
        case Shape::Curve: {
            // Antialiasing smooths the Bézier curve. It stays on to the end of DrawShape, which
            // would also smooth a letter drawn after a Curve.
            p.setRenderHint(QPainter::Antialiasing, true);
            // One cubic curve from near the bottom-left corner (1, h - 3) to the top-right corner
            // (w - 2, 2), starting flat. The brush is cleared so that the open path is not filled.
            QPainterPath path(QPointF(1, h - 3));
            path.cubicTo(QPointF(6, h - 3), QPointF(8, 2), QPointF(w - 2, 2));
            p.setBrush(Qt::NoBrush);
            p.drawPath(path);
            break;
        }
        // A filled horizontal bar crossed by two white upright rectangles at x = 5 and x = 9.
        case Shape::Marker:
            p.setBrush(c);
            p.drawRect(2, 6, w - 5, 3);
            p.setBrush(Qt::white);
            p.drawRect(5, 3, 2, 9);
            p.drawRect(9, 3, 2, 9);
            break;
        case Shape::Gear:
            p.setBrush(c);
            p.drawEllipse(3, 3, 9, 9);
            p.setBrush(Qt::white);
            p.drawEllipse(6, 6, 3, 3);
            // The cross is drawn after the hole, so it runs over it. It spans 0 to 15 in both
            // directions whatever w and h are; at h = 15 its bottom pixel falls outside the pixmap
            // and is clipped.
            p.drawLine(7, 0, 7, 15);
            p.drawLine(0, 7, 15, 7);
            break;
        // An open polyline in the form of a sigma, at fixed coordinates and with no fill.
        case Shape::Sigma:
            p.drawPolyline(QPolygon({QPoint(12, 2), QPoint(3, 2), QPoint(8, 7), QPoint(3, 12), QPoint(12, 12)}));
            break;
        // A filled body with a white rectangle across its top edge, 5 pixels tall and inset 4
        // pixels from the left.
        case Shape::Disk:
            p.setBrush(c);
            p.drawRect(1, 1, w - 3, h - 3);
            p.setBrush(Qt::white);
            p.drawRect(4, 1, w - 9, 5);
            break;
        case Shape::Book:
            p.setBrush(c);
            p.drawRect(2, 1, w - 5, h - 3);
            // The pen turns white so that the two lines show as stripes on the filled cover. A
            // letter drawn afterwards sets its own pen again.
            p.setPen(Qt::white);
            p.drawLine(5, 4, w - 5, 4);
            p.drawLine(5, 7, w - 5, 7);
            break;
    }
    // The letter goes on after the shape, in bold 9-pixel text centred in the 10-pixel square at
    // (3,4) and drawn in c. On a Page it lands on the page's white fill.
    if (letter != 0) {
        QFont f = p.font();
        f.setPixelSize(9);
        f.setBold(true);
        p.setFont(f);
        p.setPen(c);
        p.drawText(QRect(3, 4, 10, 10), Qt::AlignCenter, QString(QChar(letter)));
    }
}

QPixmap Picture(int w, int h, Shape shape, const QColor& c, char letter) {
    QPixmap pm(w, h);
    // A new QPixmap's contents are undefined. Filling it with transparent first lets everything
    // the shape leaves untouched show the background.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    DrawShape(p, shape, c, letter, w, h);
    return pm;
}

}  // namespace

// The picture is 16 by 16, painted from the recipe on every call. An id that is not in IconTable
// gives a null QIcon.
QIcon LoadIcon(uint32_t id) {
    const auto& table = IconTable();
    auto it = table.find(id);
    if (it == table.end()) return QIcon();
    return QIcon(Picture(16, 16, it->second.shape, it->second.colour, it->second.letter));
}

// The ids follow the list's own order, not their numeric order, so reordering them changes which
// picture each position gets. Each one has an IconTable entry, so LoadIcon gives a picture for all
// of them.
const std::vector<uint32_t>& ImageListIcons() {
    static const std::vector<uint32_t> ids = {341, 342, 343, 340, 143, 130, 425, 426, 344, 351,
                                              464, 465, 492, 493, 494, 495, 505, 506, 504, 541,
                                              576, 579, 578, 577, 580, 581, 587, 589, 590, 590};
    return ids;
}

// Toolbar pictures are 16 wide by 15 high, one pixel shorter than the icons. Several reuse icon
// shapes in other colours; Cut, for instance, is a grey Gear and Find a grey Female.
QPixmap ToolBarPicture(uint32_t commandId) {
    const QColor ink(0, 0, 0);
    switch (commandId) {
        case ID_FILE_NEW: return Picture(16, 15, Shape::Page, ink, 0);
        case ID_FILE_OPEN: return Picture(16, 15, Shape::Folder, QColor(200, 160, 0), 0);
        case ID_FILE_SAVE: return Picture(16, 15, Shape::Disk, QColor(0, 0, 128), 0);
        case ID_EDIT_CUT: return Picture(16, 15, Shape::Gear, QColor(96, 96, 96), 0);
        case ID_EDIT_COPY_PICTURE: return Picture(16, 15, Shape::Page, ink, 'C');
        case ID_EDIT_PASTE_PROGRAM: return Picture(16, 15, Shape::Page, ink, 'P');
        case ID_SAMPLE_PRINT: return Picture(16, 15, Shape::Table, ink, 0);
        case ID_APP_ABOUT: return Picture(16, 15, Shape::Page, QColor(0, 0, 160), '?');
        case ID_MODEL_PARAMETERS: return Picture(16, 15, Shape::Sigma, QColor(0, 0, 160), 0);
        case ID_SIMUL_ANALOG: return Picture(16, 15, Shape::Couple, QColor(0, 96, 0), 0);
        case ID_CORRELATIONS: return Picture(16, 15, Shape::Chart, QColor(128, 0, 0), 0);
        case ID_EDIT_GRAPH: return Picture(16, 15, Shape::Curve, QColor(160, 0, 160), 0);
        case ID_SHOW_PEDIGREE: return Picture(16, 15, Shape::Tree, QColor(0, 96, 0), 0);
        case ID_EDIT_FIND: return Picture(16, 15, Shape::Female, QColor(96, 96, 96), 0);
        // Any command not listed above, 0 included, gets a null pixmap.
        default: return QPixmap();
    }
}

// Handles two families. The 20 by 20 pair is painted and returned first; the empirical curves are
// worked out after it.
QPixmap LoadBitmap(uint32_t id) {
    // 328 and 329: the Save in Table dialog's buttons, an arrow up to the tables and a
    // table with a plus sign, 20 x 20.
    constexpr uint32_t IDB_UP_TO_TABLES = 328, IDB_ADD_TABLE = 329;
    // Both 20 by 20 pictures share the transparent pixmap and the aliased painter; only what they
    // draw differs.
    if (id == IDB_UP_TO_TABLES || id == IDB_ADD_TABLE) {
        QPixmap pm(20, 20);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing, false);
        if (id == IDB_UP_TO_TABLES) {
            p.setPen(QPen(QColor(0, 0, 128), 1));
            p.setBrush(QColor(0, 0, 128));
            // A seven-point arrow. Its apex is at (10,2), its head is 14 pixels wide from x = 3 to
            // x = 17 at y = 10, and its shaft is 6 pixels wide from x = 7 to x = 13, reaching down
            // to y = 17.
            p.drawPolygon(QPolygon({QPoint(10, 2), QPoint(17, 10), QPoint(13, 10), QPoint(13, 17), QPoint(7, 17),
                                    QPoint(7, 10), QPoint(3, 10)}));
        } else {
            p.setPen(QPen(QColor(128, 0, 0), 1));
            p.setBrush(Qt::white);
            p.drawRect(1, 3, 13, 12);
            // Row lines at y = 6, 9 and 12 inside the 13 by 12 table, then a column line at x = 5.
            for (int y = 6; y < 15; y += 3) p.drawLine(1, y, 14, y);
            p.drawLine(5, 3, 5, 15);
            // The plus uses a 3-pixel green pen and is drawn after the table, so it overlaps the
            // table's lower-right corner. Its arms run from 11 to 19 and cross at (15,15).
            p.setPen(QPen(QColor(0, 128, 0), 3));
            p.drawLine(15, 11, 15, 19);
            p.drawLine(11, 15, 19, 15);
        }
        return pm;
    }
    // 481..483 normal, 486..484 the same shapes selected (486 goes with 481).
    int shape = -1;
    bool selected = false;
    // Normal ids map in order: IDB_EMPIRICAL_NORMAL_1 gives shape 0, +1 gives shape 1, and +2
    // gives shape 2.
    if (id >= IDB_EMPIRICAL_NORMAL_1 && id <= IDB_EMPIRICAL_NORMAL_1 + 2) {
        shape = static_cast<int>(id - IDB_EMPIRICAL_NORMAL_1);
    } else if (id >= IDB_EMPIRICAL_SELECTED_3 && id <= IDB_EMPIRICAL_SELECTED_3 + 2) {
        // Selected ids map in reverse: IDB_EMPIRICAL_SELECTED_3 gives 2 - 0 = 2 (the bell), and +2
        // gives 2 - 2 = 0 (the saturation curve).
        shape = 2 - static_cast<int>(id - IDB_EMPIRICAL_SELECTED_3);
        selected = true;
    }
    // An id outside both ranges, and other than 328 or 329, gives a null pixmap.
    if (shape < 0) return QPixmap();
    const int w = 97, h = 36;
    QPixmap pm(w, h);
    // Unlike the icons, these pixmaps are filled opaque: normal pictures are black on white,
    // selected ones white on navy.
    pm.fill(selected ? QColor(0, 0, 128) : QColor(255, 255, 255));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(selected ? Qt::white : Qt::black, 2));
    QPainterPath path;
    // The 97 by 36 picture is sampled once per pixel column, with x running from 4 to 78 (w - 19).
    // That leaves a 4-pixel margin on the left and 18 blank columns on the right.
    for (int x = 4; x <= w - 19; ++x) {
        // t runs from 0 at x = 4 to 1 at x = 78, because w - 23 = 74.
        const double t = (x - 4) / double(w - 23);
        double y = 0;
        // Each curve maps t in 0..1 to roughly 0..1. The saturation curve reaches 1 - e^-4, about
        // 0.98, at t = 1. The sigmoid is 0.5 at t = 0.5. The bell peaks at 1 at t = 0.5 and falls
        // to e^-1, about 0.37, at t = 0.32 and t = 0.68.
        switch (shape) {
            case 0: y = 1.0 - std::exp(-4.0 * t); break;                       // saturation
            case 1: y = 1.0 / (1.0 + std::exp(-12.0 * (t - 0.5))); break;      // sigmoid
            default: y = std::exp(-std::pow((t - 0.5) / 0.18, 2.0)); break;    // bell
        }
        // The pixel row is 31 - 26y, so y = 0 sits on row 31 and y = 1 on row 5, with the curve
        // rising upward. For example, the sigmoid at x = 41 (t = 0.5) gives y = 0.5 and row 18.
        const QPointF pt(x, h - 5 - y * (h - 10));
        // The first sample starts the path and each later one adds a straight segment, one per
        // pixel column.
        if (x == 4) path.moveTo(pt); else path.lineTo(pt);
    }
    // The path is stroked with the 2-pixel antialiased pen; no brush is set, so nothing under the
    // curve is filled.
    p.drawPath(path);
    return pm;
}

}  // namespace orv::res
