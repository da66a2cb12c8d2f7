// Resource and command ids of vesku1. The numbers are those of the Windows program: help
// contexts and the command maps are keyed by them, so they must not be renumbered.
#pragma once
#include <cstdint>

namespace orv::res {

// ---- Resources
inline constexpr uint32_t IDD_ABOUTBOX = 100;
inline constexpr uint32_t IDR_MAINFRAME = 128;       // menu, accelerators, toolbar, icon, string "ORV..."
inline constexpr uint32_t IDR_SAMPLE_TYPE = 129;     // Sample document string
inline constexpr uint32_t IDR_SIMULATION_TYPE = 130; // Simulation document string
inline constexpr uint32_t IDR_MARKERSET_TYPE = 131;  // MarkerSet document string
inline constexpr uint32_t AFX_IDS_APP_TITLE = 57344; // "vesku1"
inline constexpr uint32_t AFX_IDS_IDLEMESSAGE = 57345;  // "Ready"
inline constexpr uint32_t AFX_IDS_MDICHILD = 61215;     // prompt of the Window menu's window list
inline constexpr uint32_t AFX_IDM_FIRST_MDICHILD = 0xFF00;  // first entry of the window list
// Bitmaps of the Approximation menu's "Empirical" popup: three curve shapes, normal and
// selected (481 goes with 486, 482 with 485, 483 with 484).
inline constexpr uint32_t IDB_EMPIRICAL_NORMAL_1 = 481;
inline constexpr uint32_t IDB_EMPIRICAL_SELECTED_3 = 484;
inline constexpr uint32_t IDI_MODEL_WINDOW = 344;     // icon of the model-window class
inline constexpr uint32_t IDR_COLUMN_MENU = 480;      // the column menu of the spreadsheet

// ---- Commands of the class library (file, edit, window, help, view)
inline constexpr uint32_t ID_FILE_NEW = 57600;
inline constexpr uint32_t ID_FILE_OPEN = 57601;
inline constexpr uint32_t ID_FILE_CLOSE = 57602;
inline constexpr uint32_t ID_FILE_SAVE = 57603;
inline constexpr uint32_t ID_FILE_SAVE_AS = 57604;
inline constexpr uint32_t ID_FILE_PAGE_SETUP = 57605;
inline constexpr uint32_t ID_FILE_PRINT_SETUP = 57606;
inline constexpr uint32_t ID_FILE_PRINT = 57607;
inline constexpr uint32_t ID_FILE_PRINT_DIRECT = 57608;
inline constexpr uint32_t ID_FILE_PRINT_PREVIEW = 57609;
inline constexpr uint32_t ID_FILE_MRU_FILE1 = 57616;  // ... ID_FILE_MRU_FILE16 = 57631
inline constexpr uint32_t ID_FILE_MRU_FILE4 = 57619;
inline constexpr uint32_t ID_FILE_MRU_FILE16 = 57631;
inline constexpr uint32_t ID_EDIT_CLEAR = 57632;
inline constexpr uint32_t ID_EDIT_COPY = 57634;
inline constexpr uint32_t ID_EDIT_CUT = 57635;
inline constexpr uint32_t ID_EDIT_FIND = 57636;
inline constexpr uint32_t ID_EDIT_PASTE = 57637;
inline constexpr uint32_t ID_EDIT_UNDO = 57643;
inline constexpr uint32_t ID_WINDOW_NEW = 57648;
inline constexpr uint32_t ID_WINDOW_ARRANGE = 57649;
inline constexpr uint32_t ID_WINDOW_CASCADE = 57650;
inline constexpr uint32_t ID_WINDOW_TILE_HORZ = 57651;
inline constexpr uint32_t ID_WINDOW_TILE_VERT = 57652;
inline constexpr uint32_t ID_APP_ABOUT = 57664;
inline constexpr uint32_t ID_APP_EXIT = 57665;
inline constexpr uint32_t ID_HELP_INDEX = 57666;
inline constexpr uint32_t ID_HELP_FINDER = 57667;
inline constexpr uint32_t ID_HELP_USING = 57668;
inline constexpr uint32_t ID_CONTEXT_HELP = 57669;
inline constexpr uint32_t ID_HELP = 57670;
inline constexpr uint32_t ID_DEFAULT_HELP = 57671;
inline constexpr uint32_t ID_NEXT_PANE = 57680;
inline constexpr uint32_t ID_PREV_PANE = 57681;
inline constexpr uint32_t ID_INDICATOR_CAPS = 59137;
inline constexpr uint32_t ID_INDICATOR_NUM = 59138;
inline constexpr uint32_t ID_INDICATOR_SCRL = 59139;
inline constexpr uint32_t ID_VIEW_TOOLBAR = 59392;
inline constexpr uint32_t ID_VIEW_STATUS_BAR = 59393;
inline constexpr uint32_t AFX_IDW_PANE_FIRST = 59648;

// ---- Commands of the program
inline constexpr uint32_t ID_TRAIT_MODEL = 32776;              // Serial/Trait Model
inline constexpr uint32_t ID_SAMPLE_IMPORT = 32781;            // Sample/Import (Ctrl+I)
inline constexpr uint32_t ID_SEGREGATION_CONVENTIONAL = 32782;
inline constexpr uint32_t ID_SERIAL_NEW_SIMULATION = 32804;    // Serial/New/Simulation
inline constexpr uint32_t ID_PEDIGREES_CONSTRUCT = 32807;      // Serial/Pedigrees/Construct
inline constexpr uint32_t ID_MODEL_PARAMETERS = 32812;         // toolbar
inline constexpr uint32_t ID_SIMUL_ANALOG = 32814;             // toolbar
inline constexpr uint32_t ID_CORRELATIONS = 32815;             // toolbar
inline constexpr uint32_t ID_MARKER_SEGREGATION = 32816;
inline constexpr uint32_t ID_ERROR_FUNCTION = 32801;           // Tools/Error Function (results table)
inline constexpr uint32_t ID_LINKAGE_MODEL_BASED = 32802;      // Analysis/Linkage/Model based
inline constexpr uint32_t ID_EXPORT_TO_EXCEL = 32803;          // Tools/Export to Excel (results table)
inline constexpr uint32_t ID_ERRORS_CORELATION = 32901;        // Tools/Errors Corelation (results table)
inline constexpr uint32_t ID_LINKAGE_JSL = 32910;              // Analysis/Linkage/JSL
inline constexpr uint32_t ID_LINKAGE_JSLD = 32911;             // Analysis/Linkage/JSLD
inline constexpr uint32_t ID_TABLE_DIAGRAM = 32940;            // Tools/Diagram (results table)
inline constexpr uint32_t ID_TDT = 32817;
inline constexpr uint32_t ID_SAMPLE_PEDIGREES = 32827;         // the sample's pedigree browser (no menu text)
inline constexpr uint32_t ID_SAVE_AS_METAFILE = 32828;
inline constexpr uint32_t ID_EXPORT_FIXED_COLUMNS = 32826;     // Edit/Fixed-Column Export (segregation window)
inline constexpr uint32_t ID_EDIT_COPY_PICTURE = 32829;        // Edit/Copy (toolbar Copy)
inline constexpr uint32_t ID_VIEW_STATISTICS = 32830;
inline constexpr uint32_t ID_EDIT_DELETE = 32834;              // Edit/Delete (navigator tree); Tools/Delete Column
inline constexpr uint32_t ID_EDIT_PASTE_PROGRAM = 32838;       // toolbar Paste
inline constexpr uint32_t ID_SAMPLE_PRINT = 32842;             // Sample/Print... (toolbar Print)
inline constexpr uint32_t ID_SAMPLE_PRINT_PREVIEW = 32843;
inline constexpr uint32_t ID_COLUMN_DELETE = 32850;
inline constexpr uint32_t ID_COLUMN_PROPERTIES = 32851;
inline constexpr uint32_t ID_ADD_TRAIT_FORMULA = 32853;
inline constexpr uint32_t ID_ADD_TRAIT_STANDARDIZED = 32854;
inline constexpr uint32_t ID_ADD_TRAIT_ADJUSTED = 32855;
inline constexpr uint32_t ID_ADD_TRAIT_SEX = 32857;
inline constexpr uint32_t ID_APPROX_POLYNOMIAL = 32858;        // first item of the Approximation menu
inline constexpr uint32_t ID_APPROX_EXPONENT = 32859;
inline constexpr uint32_t ID_APPROX_LOGARITHM = 32860;
inline constexpr uint32_t ID_APPROX_LOGISTIC = 32861;
inline constexpr uint32_t ID_APPROX_NORMAL = 32862;
inline constexpr uint32_t ID_APPROX_STOCHASTIC = 32926;
inline constexpr uint32_t ID_APPROX_GROWTH = 32968;
inline constexpr uint32_t ID_CURVES_NEW = 32863;
inline constexpr uint32_t ID_CURVES_LOAD = 32867;
inline constexpr uint32_t ID_CURVES_INFO = 32868;               // View/Curves/Info (graph window)
inline constexpr uint32_t ID_CURVES_SUBGROUP = 32963;           // View/Curves/Subgroup (graph window)
inline constexpr uint32_t ID_ADD_CURVE = 32869;                // Edit/Add Curve (graph window)
inline constexpr uint32_t ID_EDIT_TRAIT_ADJUSTED = 32870;
inline constexpr uint32_t ID_COLUMN_ADJUSTMENT = 32871;
inline constexpr uint32_t ID_COLUMN_STANDARDIZE = 32872;
inline constexpr uint32_t ID_ADD_TRAIT_MISSING_MEAN = 32873;
inline constexpr uint32_t ID_ADD_TRAIT_FACTORIZED = 32874;
inline constexpr uint32_t ID_COLUMN_PRINT = 32876;
inline constexpr uint32_t ID_ADD_TRAIT_PREDICTION = 32878;      // Edit/Add Trait/Prediction (segregation window)
inline constexpr uint32_t ID_ADD_TRAIT_PEDIGREE_LH = 32879;
inline constexpr uint32_t ID_ADD_TRAIT_TRANSMISSION_STATUS = 32881;  // Edit/Add Trait/Transmission Status (TDT window)     // Edit/Add Trait/Pedigree LH
inline constexpr uint32_t ID_PEDIGREE_MEAN = 32880;
inline constexpr uint32_t ID_EDIT_GRAPH = 32882;               // Edit/Edit Curve (graph window), toolbar
inline constexpr uint32_t ID_SAVE_AS_TEXT = 32884;
inline constexpr uint32_t ID_SHOW_PEDIGREE = 32888;            // Edit/Mark Pedigree (graph window), toolbar
inline constexpr uint32_t ID_VIEW_SELECTED_PEDIGREE = 32887;   // View/Selected Pedigree (document)
inline constexpr uint32_t ID_PEDIGREE_DIFF = 32893;
inline constexpr uint32_t ID_PEDIGREE_DMAX = 32894;
inline constexpr uint32_t ID_PEDIGREE_MIN = 32895;
inline constexpr uint32_t ID_PEDIGREE_MAX = 32896;
inline constexpr uint32_t ID_INTERNAL_PARAMETERS = 32897;
inline constexpr uint32_t ID_LINKAGE_MARKERS = 32898;
inline constexpr uint32_t ID_HELP_GEN = 32900;                 // no menu: "Doz.HLP"
inline constexpr uint32_t ID_BIVARIATE = 32903;
inline constexpr uint32_t ID_GENETIC_CORRELATION = 32909;
inline constexpr uint32_t ID_ADD_TRAIT_PREDICTION_GT = 32914;   // Edit/Add Trait/Prediction GT
inline constexpr uint32_t ID_EXTERNAL_FBAT = 32915;
inline constexpr uint32_t ID_ADD_TRAIT_FROM_TEXT = 32916;
inline constexpr uint32_t ID_EDIT_TRAIT_LIST_SELECTED = 32917;
inline constexpr uint32_t ID_EXTERNAL_QTDT = 32918;
inline constexpr uint32_t ID_BI_CROSS_SECTIONAL = 32919;
inline constexpr uint32_t ID_MARKER_FROM_ALLELES = 32923;
inline constexpr uint32_t ID_HAPLOTYPE_RECOVER = 32925;
inline constexpr uint32_t ID_VC_UNIVARIATE = 32929;
inline constexpr uint32_t ID_VC_BIVARIATE = 32933;
inline constexpr uint32_t ID_EXTERNAL_INTERVAL_LINKAGE = 32937;
inline constexpr uint32_t ID_PRINCIPAL_PHENOTYPE = 32939;
inline constexpr uint32_t ID_SERIAL_ANALYSIS = 32941;          // Analysis/Serial Analysis
inline constexpr uint32_t ID_IMPORT_POSITIONS = 32942;         // Serial/Markers/Import positions (marker set)
inline constexpr uint32_t ID_NEW_FILTER = 32944;               // Serial/New/Filter (marker set)
inline constexpr uint32_t ID_REMOVE_FILTER = 32945;            // View/Remove Filter (marker set)
inline constexpr uint32_t ID_LD_COMPUTATION = 32946;           // Serial/Markers/LD Computation (marker set)
inline constexpr uint32_t ID_DEFINE_ZYGOSITY = 32947;          // Serial/Define Zygosity (marker set)
inline constexpr uint32_t ID_ADD_TRAIT_FROM_TABLE = 32943;
inline constexpr uint32_t ID_ADD_TRAIT_MINOR_ALLELES = 32964;
inline constexpr uint32_t ID_GENOTYPING_ERRORS = 32966;
inline constexpr uint32_t ID_MARKERS_TO_FILES = 32967;
inline constexpr uint32_t ID_TEST_ERRORS = 32969;
inline constexpr uint32_t ID_QUASI_UNIVARIATE = 32971;
inline constexpr uint32_t ID_QUASI_BIVARIATE = 32972;
inline constexpr uint32_t ID_HELP_TOPICS = 32973;              // Help/Topics
inline constexpr uint32_t ID_TRIANGLE_MATRIX = 32975;
// The Simulation window's commands (Serial and View menus).
inline constexpr uint32_t ID_PEDIGREES_EDIT = 32808;           // Serial/Pedigrees/Edit
inline constexpr uint32_t ID_SERIAL_RUN = 32809;               // Serial/Run
inline constexpr uint32_t ID_SERIAL_ADD_ANALYSIS = 32810;      // Serial/Add analysis (model windows)
inline constexpr uint32_t ID_SERIAL_EXPORT_EXCEL = 32813;      // Serial/Export to Excel
inline constexpr uint32_t ID_NEW_LH_RATIO = 32831;             // Serial/New/LH Ratio
inline constexpr uint32_t ID_CLEAR_ITERATIONS = 32832;         // Serial/Clear Iterations
inline constexpr uint32_t ID_SERIAL_CANCEL = 32841;            // Serial/Cancel
inline constexpr uint32_t ID_NEW_STAT_VALUE = 32844;           // Serial/New/Stat Value
inline constexpr uint32_t ID_PEDIGREES_ASCERTAINMENT = 32902;  // Serial/Pedigrees/Ascertainment
inline constexpr uint32_t ID_ADD_TRAIT_BIVARIATE_SIM = 32905;  // Edit/Add Trait/Bivariate (simulation)
inline constexpr uint32_t ID_SERIAL_RUN_SET = 32921;           // Serial/Run Set
inline constexpr uint32_t ID_NEW_JOINT_DISTRIBUTION = 32927;   // Serial/New/Joint Distribution
inline constexpr uint32_t ID_NEW_JOINT_TYPE1 = 32960;          // Serial/New/Joint Type I Errors
inline constexpr uint32_t ID_EMPIRICAL_FIRST = 1001;           // Approximation/Empirical items 1001-1003
inline constexpr uint32_t ID_EMPIRICAL_LAST = 1003;

// ---- Help contexts
inline constexpr uint32_t HID_BASE_RESOURCE = 0x20000;         // context of a resource = this + id
inline constexpr uint32_t HID_BASE_COMMAND = 0x10000;          // context of a command = this + id
inline constexpr uint32_t HELP_CONTEXT_SAMPLE_FRAME = 0x20081;
inline constexpr uint32_t HELP_CONTEXT_FINDER = 0x1E143;
inline constexpr uint32_t HELP_CONTEXT_HELP_GEN = 0x18084;

}  // namespace orv::res
