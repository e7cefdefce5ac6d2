#ifndef RXTABLEPAINT_H
#define RXTABLEPAINT_H

#include <QStyleOptionViewItem>

class QPainter;
class QTableView;

// The painting the library's two table views share: the gradient bars
// between columns (and round the view) and the empty rows below the last
// row. Callers paint on the viewport after the table itself.
class RxTablePaint
{
public:
    // A 2-pixel bar at the left edge of every column from the second on;
    // with frame also the four edges of the viewport.
    static void PaintColumnBars(const QTableView* view, QPainter* painter, bool frame);
    // Whole empty rows of the smallest row height down to the bottom, drawn
    // as items without index; the number drawn is returned.
    static int PaintFillerRows(const QTableView* view, QPainter* painter, QStyleOptionViewItem option);

private:
    RxTablePaint() = delete;
};

#endif
