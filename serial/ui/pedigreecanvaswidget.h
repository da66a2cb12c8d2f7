// The pedigree canvas as a window: the canvas drawn with the sample window's pedigree
// picture, the selected cell framed, and the mouse passed to the editor's grammar in grid
// cells. With editing off (a shown sample pedigree) the mouse only selects.
#pragma once
#include <QWidget>

#include "serial/pedigree_canvas.h"

namespace orv {

class CPedigreeCanvasWidget : public QWidget {
    Q_OBJECT
public:
    explicit CPedigreeCanvasWidget(QWidget* parent = nullptr);

    CPedigreeCanvas& Canvas() { return m_canvas; }
    const CPedigreeCanvas& Canvas() const { return m_canvas; }
    void SetEditing(bool editing) { m_editing = editing; }
    bool IsEditing() const { return m_editing; }

signals:
    // Something the user did changed the drawing or the selection.
    void edited();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    // The cell of a point of the client area.
    void CellOf(const QMouseEvent* event, int& col, int& gen) const;
    void Changed();

    CPedigreeCanvas m_canvas;
    bool m_editing = true;
};

}  // namespace orv
