#ifndef RXTABLEVIEWS_H
#define RXTABLEVIEWS_H

#include <QStyleOptionViewItem>

class QEvent;
class QObject;
class QPainter;
class QTableView;

// What the library's two read-only table views share: their set-up, the
// row fit after a style change, the item height, and the painting of the
// gradient bars between columns (and round the view) and of the empty rows
// below the last row. Callers paint on the viewport after the table itself.
class RxTableViews
{
public:
    // No focus, frame, drag and drop or editing; whole rows selected; no
    // grid; the vertical header hidden.
    static void SetUpReadOnly(QTableView* view);
    // A new style sheet changes the item padding, so the row heights: a
    // style change of the view fits the rows to their contents again.
    static void FitRowsOnStyleChange(QTableView* view, const QObject* watched, const QEvent* event);
    // Height the style gives one item, plus 30.
    static int ItemViewHeight(const QTableView* view, const QStyleOptionViewItem& option);
    // A 2-pixel bar at the left edge of every column from the second on;
    // with frame also the four edges of the viewport.
    static void PaintColumnBars(const QTableView* view, QPainter* painter, bool frame);
    // Whole empty rows of the smallest row height down to the bottom, drawn
    // as items without index; the number drawn is returned.
    static int PaintFillerRows(const QTableView* view, QPainter* painter, QStyleOptionViewItem option);

private:
    RxTableViews() = delete;
};

#endif
