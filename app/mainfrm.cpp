#include "app/mainfrm.h"

#include "app/childgraph.h"
#include "models/ui/childbutton.h"
#include "results/ui/childtable.h"
#include "models/ui/marsegchild.h"

#include "app/markersetview.h"
#include "app/marsettree.h"
#include "app/simultree.h"
#include "app/simulview.h"
#include "app/strviev.h"

#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPainter>
#include <QProxyStyle>
#include <QStatusBar>
#include <QStyleOptionMenuItem>
#include <QToolBar>
#include <ctime>
#include <functional>

#include "app/childfrm.h"
#include "app/vesku1app.h"
#include "app/vesku1view.h"
#include "framework/core/crand.h"
#include "framework/core/msgbox.h"
#include "framework/ui/help.h"
#include "framework/ui/services.h"
#include "res/appres.h"
#include "res/resource.h"
#include "sample/vesku1doc.h"
#include "stats/kernel.h"

namespace orv {

namespace {
// The help contexts this file's windows open (every one has a page of its own).
[[maybe_unused]] const bool kHelpTopics =
    RegisterHelpTopic(res::HID_BASE_RESOURCE + res::IDR_MAINFRAME, "main window without a document window") &&
    RegisterHelpTopic(45, "Help/Topics");
}  // namespace

// ---------------------------------------------------------------------------------------
// The picture popup

namespace {

// Sizes and paints the items of one CPictureMenu through the menu's own routines.
class PictureMenuStyle : public QProxyStyle {
public:
    explicit PictureMenuStyle(CPictureMenu* menu) : m_menu(menu) {}

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override {
        if (type == CT_MenuItem) {
            if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
                item != nullptr && item->menuItemType != QStyleOptionMenuItem::Separator)
                return m_menu->MeasureItem(IdOfText(item->text), size);
        }
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        if (element == CE_MenuItem) {
            if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
                item != nullptr && item->menuItemType != QStyleOptionMenuItem::Separator) {
                m_menu->DrawItem(*painter, IdOfText(item->text), item->rect, (item->state & State_Selected) != 0,
                                 (item->state & State_Enabled) != 0);
                return;
            }
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }

private:
    // The items carry their id as their (never shown) text.
    static uint32_t IdOfText(const QString& text) { return text.toUInt(); }
    CPictureMenu* m_menu;
};

}  // namespace

CPictureMenu::CPictureMenu(QWidget* parent) : QMenu(parent) {
    auto* style = new PictureMenuStyle(this);
    style->setParent(this);
    setStyle(style);
}

void CPictureMenu::LoadBitmaps() {
    m_bmpNormal = {res::LoadBitmap(481), res::LoadBitmap(482), res::LoadBitmap(483)};
    m_bmpSelected = {res::LoadBitmap(486), res::LoadBitmap(485), res::LoadBitmap(484)};
    m_sizeBitmap = m_bmpNormal[0].size();
    // The greyed pictures: the normal ones in grey, lightened, as a disabled item looks.
    for (size_t i = 0; i < m_bmpNormal.size(); ++i) {
        QImage image = m_bmpNormal[i].toImage().convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const int grey = 128 + qGray(line[x]) / 2;
                line[x] = qRgba(grey, grey, grey, qAlpha(line[x]));
            }
        }
        m_bmpGreyed[i] = QPixmap::fromImage(image);
    }
}

QSize CPictureMenu::MeasureItem(uint32_t id, QSize given) const {
    if (id == 0) return given;
    return QSize(m_sizeBitmap.width() - 15, m_sizeBitmap.height());
}

void CPictureMenu::DrawItem(QPainter& painter, uint32_t id, const QRect& rect, bool selected, bool enabled) const {
    const int index = static_cast<int>(id) - static_cast<int>(res::ID_EMPIRICAL_FIRST);
    if (index < 0 || index >= 3) return;
    if (!enabled) {
        painter.drawPixmap(rect.topLeft(), m_bmpGreyed[static_cast<size_t>(index)]);
        return;
    }
    painter.drawPixmap(rect.topLeft(), m_bmpNormal[static_cast<size_t>(index)]);
    if (selected) painter.drawPixmap(rect.topLeft(), m_bmpSelected[static_cast<size_t>(index)]);
}

// ---------------------------------------------------------------------------------------
// Which commands the program handles

bool IsHandledCommand(uint32_t id) {
    // The document base's own commands (Close, Save, Save As) are handled for every document.
    if (id == res::ID_FILE_CLOSE || id == res::ID_FILE_SAVE || id == res::ID_FILE_SAVE_AS) return true;
    const CommandMap* maps[] = {CVesku1App::GetThisCommandMap(), CMainFrame::GetThisCommandMap(),
                                CChildFrame1::GetThisCommandMap(), CVesku1View::GetThisCommandMap(),
                                CVesku1Doc::GetThisCommandMap(), CSTrViev::GetThisCommandMap(),
                                CChildGraph::GetThisCommandMap(), CChildButton::GetThisCommandMap(),
                                CChildTable::GetThisCommandMap(),
                                CMarSegChild::GetThisCommandMap(), CSimulView::GetThisCommandMap(),
                                CSimulTree::GetThisCommandMap(), CMarkerSetView::GetThisCommandMap(),
                                CMarSetTree::GetThisCommandMap()};
    for (const CommandMap* map : maps)
        for (const CommandMap* m = map; m != nullptr; m = m->base)
            for (const CommandMapEntry& e : m->entries)
                if (e.code == CN_COMMAND && id >= e.firstId && id <= e.lastId) return true;
    return false;
}

std::vector<MenuItemDef> HandledMenu(const std::vector<MenuItemDef>& menu) {
    std::function<std::vector<MenuItemDef>(const std::vector<MenuItemDef>&)> filter =
        [&](const std::vector<MenuItemDef>& items) {
            std::vector<MenuItemDef> out;
            for (const MenuItemDef& item : items) {
                if (!item.items.empty()) {
                    MenuItemDef popup = item;
                    popup.items = filter(item.items);
                    QString text = QString::fromStdString(item.text).remove('&');
                    if (!popup.items.empty() || text == "Approximation") out.push_back(popup);
                } else if (item.id == 0) {
                    if (!out.empty() && !(out.back().id == 0 && out.back().items.empty())) out.push_back(item);
                } else if (IsHandledCommand(item.id)) {
                    out.push_back(item);
                }
            }
            while (!out.empty() && out.back().id == 0 && out.back().items.empty()) out.pop_back();
            return out;
        };
    return filter(menu);
}

// ---------------------------------------------------------------------------------------
// The main frame

BEGIN_COMMAND_MAP(CMainFrame, CMDIFrameWnd)
    ON_COMMAND(res::ID_HELP_GEN, OnHelpGen)
    ON_UPDATE_COMMAND_UI(res::ID_HELP_GEN, OnUpdateHelpGen)
    ON_COMMAND(res::ID_HELP_TOPICS, OnHelpTopics)
    ON_COMMAND(res::ID_HELP_FINDER, OnHelpFinder)
    ON_COMMAND(res::ID_DEFAULT_HELP, OnHelpFinder)
    ON_COMMAND(res::ID_HELP, OnHelp)
    ON_COMMAND(res::ID_CONTEXT_HELP, OnContextHelp)
END_COMMAND_MAP()

CMainFrame::CMainFrame() { setObjectName("CMainFrame"); }

CMainFrame::~CMainFrame() {
    // The document windows outlive this part of the frame (the base destroys them), and
    // their state changes must not reach the title handler of a frame being destroyed.
    if (QMdiArea* area = MdiArea())
        for (QMdiSubWindow* sub : area->subWindowList()) disconnect(sub, nullptr, this, nullptr);
}

bool CMainFrame::LoadFrame() {
    std::string title = res::LoadString(res::IDR_MAINFRAME);
    title = title.substr(0, title.find('\n'));
    // The frame starts maximised.
    setWindowState(windowState() | Qt::WindowMaximized);
    return CMDIFrameWnd::LoadFrame(title, HandledMenu(res::MainMenu()), res::MainAccelerators());
}

int CMainFrame::OnCreate() {
    setWindowIcon(res::LoadIcon(res::IDR_MAINFRAME));

    std::vector<ToolButtonDef> buttons;
    for (const ToolButtonDef& b : res::MainToolBar()) {
        if (b.id != 0 && !IsHandledCommand(b.id)) continue;
        if (b.id == 0 && (buttons.empty() || buttons.back().id == 0)) continue;
        buttons.push_back(b);
    }
    while (!buttons.empty() && buttons.back().id == 0) buttons.pop_back();
    m_wndToolBar = CreateToolBar(buttons);
    m_wndStatusBar = CreateStatusBar({res::ID_INDICATOR_CAPS, res::ID_INDICATOR_NUM, res::ID_INDICATOR_SCRL});
    if (m_wndToolBar == nullptr || m_wndStatusBar == nullptr) return -1;
    for (const ToolButtonDef& b : buttons)
        if (QAction* a = FindToolBarAction(b.id)) a->setIcon(QIcon(res::ToolBarPicture(b.id)));
    m_wndToolBar->setMovable(true);
    m_wndToolBar->setAllowedAreas(Qt::AllToolBarAreas);

    // The one seeding of the random generator for the whole run.
    CrtSrand(static_cast<uint32_t>(std::time(nullptr)));

    // The Approximation popup: the popup whose first item is Polynomial, from the last
    // popup to the first; while the curve commands are not in the menu, the popup of that
    // name.
    QMenu* approximation = nullptr;
    const QList<QAction*> bar = menuBar()->actions();
    for (auto it = bar.rbegin(); it != bar.rend() && approximation == nullptr; ++it) {
        QMenu* popup = (*it)->menu();
        if (popup == nullptr || popup->actions().isEmpty()) continue;
        QVariant first = popup->actions().first()->property(kCommandIdProperty);
        if (!first.isNull() && first.toUInt() == res::ID_APPROX_POLYNOMIAL) approximation = popup;
    }
    if (approximation == nullptr) approximation = FindPopup("Approximation");
    if (approximation != nullptr) {
        m_menuEmpirical = new CPictureMenu(approximation);
        m_menuEmpirical->LoadBitmaps();
        m_menuEmpirical->setTitle("Empirical");
        approximation->addMenu(m_menuEmpirical);
        connect(m_menuEmpirical, &QMenu::aboutToShow, this, [this] { UpdateMenuCommandUI(m_menuEmpirical); });
        for (uint32_t id = res::ID_EMPIRICAL_FIRST; id <= res::ID_EMPIRICAL_LAST; ++id) {
            QAction* a = AddCommandAction(m_menuEmpirical, id, QString::number(id));
            a->setData(QStringLiteral("Graph"));
        }
        // Greyed from the start: only a graph window takes these commands.
        UpdateMenuCommandUI(m_menuEmpirical);
    }

    g_szModelWndClass = kModelWndClass;
    return 0;
}

void CMainFrame::OnClose() {
    CVesku1App* app = GetVesku1App();
    if ((app != nullptr && app->m_bMaximizing.load() != 0) || g_bSimulRunning.load() != 0) {
        MessageBox(kMsgMaximizing, kProgramCaption, MB_OK);
        return;
    }
    // A document that a run works on refuses, then every modified sample is asked about;
    // one refusal or Cancel keeps everything open and leaves the kernel's arrays to the
    // windows that still use them.
    if (app != nullptr) {
        if (!QueryCloseAllDocuments()) return;
        for (CDocument* doc : app->GetDocManager().GetOpenDocuments()) doc->SetModifiedFlag(false);
    }
    ReleaseKernelArrays();
    CMDIFrameWnd::OnClose();
}

void CMainFrame::OnUpdateFrameTitle() {
    QMdiSubWindow* active = MdiArea() != nullptr ? MdiArea()->activeSubWindow() : nullptr;
    // Maximising or restoring a window changes what the title carries.
    if (active != nullptr)
        connect(active, &QMdiSubWindow::windowStateChanged, this, &CMainFrame::OnUpdateFrameTitle,
                Qt::UniqueConnection);
    std::string title = GetTitle();
    CDocument* doc = GetActiveDocument();
    if (doc != nullptr && (active == nullptr || !active->isMaximized())) title += " - " + doc->GetTitle();
    setWindowTitle(ToQt(title));  // stored bytes: UTF-8 or Windows-1252
}

std::string CMainFrame::LoadResourceString(uint32_t id) const { return res::LoadString(id); }

void CMainFrame::ReleaseKernelArrays() {
    // Nuclear families, the linkage runs' saved lists, the inconsistent-family lists (and
    // their count, so nothing reads freed lists) and the published marker inputs.
    ReleaseKernel();
}

void ApplyModelWindowClass(QWidget* window) {
    if (window == nullptr) return;
    window->setWindowIcon(res::LoadIcon(res::IDI_MODEL_WINDOW));
    window->setAutoFillBackground(false);
    window->setAttribute(Qt::WA_StaticContents, false);
}

void CMainFrame::OnHelpGen() { ShowHelp("Doz.HLP", 0, true); }

void CMainFrame::OnUpdateHelpGen(CCmdUI*) {}

void CMainFrame::OnHelpTopics() { ShowHelp(g_strProgramDir + kHelpFile, 45); }

}  // namespace orv
