/*
 * Shows a CPedigreeCanvas in a widget and feeds it mouse input. Painting draws the canvas with
 * DrawPedigreePicture through a CQtDC and then frames the selected member or family cell; each
 * resize passes the new client size on to the canvas. CellOf turns mouse positions into grid
 * cells, which go to the editor's functions (CanvasLeftDown, CanvasRightDown, CanvasLeftUp and the
 * double-click ones). With editing off, clicks only select. Each handled click ends in Changed,
 * which repaints and emits edited so the owner can react.
 */
#include "serial/ui/pedigreecanvaswidget.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <string>

#include "framework/ui/dcqt.h"
#include "serial/pedigree_edit.h"
#include "serial/pedigree_picture.h"

namespace orv {

CPedigreeCanvasWidget::CPedigreeCanvasWidget(QWidget* parent) : QWidget(parent) {
    // The background is filled white before each paint, so the picture is drawn on white rather
    // than on the style's window colour.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
}

void CPedigreeCanvasWidget::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    QPainter painter(this);
    CQtDC dc(this, &painter);
    // An empty set of value labels, the same one for every paint.
    static const ValueLabels kNoValues{};
    const CPedigreeCanvas& c = m_canvas;
    // Nothing is highlighted: the picture greys the member named by its first highlight,
    // so it gets a text longer than every label.
    size_t longest = 0;
    for (int i = 0; i < c.memberCount; ++i) longest = std::max(longest, c.members[i].name.size());
    const std::string noName(longest + 1, '*');
    // The picture narrows its symbols by half the amount a cell is taller than wide; the
    // symbol's half height grows by as much, so a symbol keeps the canvas's width.
    const int taller = std::max(0, (c.cellHeight - c.cellWidth) / 2);
    // With the default 30 by 40 cells, taller is (40 - 30) / 2 = 5, so a big symbol of 10 is
    // passed as 15; a cell no taller than it is wide passes the symbol size unchanged.
    DrawPedigreePicture({0, 0, 0, 0}, c, dc, c.cellWidth, c.cellHeight, c.bigSymbol + taller, c.smallSymbol, false,
                        kNoValues, noName, std::string());
    // The selected cell is framed.
    int col = -1, gen = -1;
    // selKind 0 selects a member and 1 a family; an index outside its array, or any other kind,
    // frames nothing.
    if (c.selIndex >= 0 && c.selKind == 0 && c.selIndex < c.memberCount) {
        col = c.members[c.selIndex].col;
        gen = c.members[c.selIndex].gen;
    } else if (c.selIndex >= 0 && c.selKind == 1 && c.selIndex < c.familyCount) {
        col = c.families[c.selIndex].col;
        gen = c.families[c.selIndex].gen;
    }
    if (col >= 0) {
        const int x = col * c.cellWidth, y = gen * c.cellHeight;
        // The frame lies one pixel inside the cell on each side: column 2, generation 1 with 30 by
        // 40 cells frames (61, 41) to (89, 79).
        dc.DrawFocusRect({x + 1, y + 1, x + c.cellWidth - 1, y + c.cellHeight - 1});
    }
}

void CPedigreeCanvasWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The canvas keeps its own copy of the client size, and it is refreshed on each resize.
    m_canvas.SetClientSize(width(), height());
}

void CPedigreeCanvasWidget::CellOf(const QMouseEvent* event, int& col, int& gen) const {
    const int x = static_cast<int>(event->position().x()), y = static_cast<int>(event->position().y());
    // Integer division gives the cell, so x = 75 with 30-wide cells is column 2; a zero cell size
    // gives index 0 instead of a division by zero.
    col = m_canvas.cellWidth > 0 ? x / m_canvas.cellWidth : 0;
    gen = m_canvas.cellHeight > 0 ? y / m_canvas.cellHeight : 0;
}

void CPedigreeCanvasWidget::Changed() {
    // Repaints and notifies listeners after every handled press or double click, whether or not it
    // changed anything; a release calls this only when CanvasLeftUp reports a change.
    update();
    emit edited();
}

void CPedigreeCanvasWidget::mousePressEvent(QMouseEvent* event) {
    int col, gen;
    CellOf(event, col, gen);
    // A left press goes to the left-down handler even with editing off, where it serves as
    // selection.
    if (event->button() == Qt::LeftButton) {
        CanvasLeftDown(m_canvas, col, gen);
        Changed();
    } else if (event->button() == Qt::RightButton) {
        // A right press edits only while editing, with Shift passed on as a flag; otherwise it
        // selects just as a left press does.
        if (m_editing)
            CanvasRightDown(m_canvas, col, gen, (event->modifiers() & Qt::ShiftModifier) != 0);
        else
            CanvasLeftDown(m_canvas, col, gen);
        Changed();
    }
}

void CPedigreeCanvasWidget::mouseReleaseEvent(QMouseEvent* event) {
    // A left release is passed on only while editing; CanvasLeftUp takes just the column and says
    // whether it changed anything.
    if (event->button() != Qt::LeftButton || !m_editing) return;
    int col, gen;
    CellOf(event, col, gen);
    if (CanvasLeftUp(m_canvas, col)) Changed();
}

void CPedigreeCanvasWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    int col, gen;
    CellOf(event, col, gen);
    if (event->button() == Qt::LeftButton) {
        // While viewing, a double left click only selects.
        if (m_editing)
            CanvasLeftDoubleClick(m_canvas, col, gen);
        else
            CanvasLeftDown(m_canvas, col, gen);
        Changed();
    } else if (event->button() == Qt::RightButton) {
        // A right double click is passed on in both modes and needs no cell.
        CanvasRightDoubleClick(m_canvas);
        Changed();
    }
}

}  // namespace orv
