/*
 * Helpers for item-view tests. FillerRecorder is a proxy style that records the rectangles of
 * cells and row panels drawn for an invalid index while still painting them. tableModel builds a
 * model filled with text cells, and isBarColour tests a colour against fixed channel ranges.
 */
#ifndef TABLEVIEWFIXTURE_H
#define TABLEVIEWFIXTURE_H

#include <QList>
#include <QModelIndex>
#include <QProxyStyle>
#include <QRect>
#include <QStandardItemModel>
#include <QStyleOption>

// Records the item cells a view draws without an index: the filler rows.
class FillerRecorder : public QProxyStyle
{
public:
    QList<QRect> items;
    QList<QRect> panels;

    // The overrides are const, so recording needs a const_cast; the call is passed to the base
    // style afterwards, so painting itself is unchanged.
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        if (element == CE_ItemViewItem) {
            const auto* item = qstyleoption_cast<const QStyleOptionViewItem*>(option);
            if (item && !item->index.isValid())
                const_cast<FillerRecorder*>(this)->items.append(option->rect);
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        if (element == PE_PanelItemViewRow) {
            const auto* item = qstyleoption_cast<const QStyleOptionViewItem*>(option);
            if (item && !item->index.isValid())
                const_cast<FillerRecorder*>(this)->panels.append(option->rect);
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
};

// The parent owns the model; each cell's text is its row and column, so row 2 column 3 reads
// "2,3".
inline QStandardItemModel* tableModel(int rows, int columns, QObject* parent)
{
    auto* model = new QStandardItemModel(rows, columns, parent);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            model->setItem(r, c, new QStandardItem(QStringLiteral("%1,%2").arg(r).arg(c)));
    return model;
}

// True when the colour lies between the two ends of the bars' gradient.
inline bool isBarColour(const QColor& c)
{
    // Every channel bound is inclusive, and blue must also be strictly greater than red.
    return c.red() >= 0x10 && c.red() <= 0x54 && c.green() >= 0x23 && c.green() <= 0x6a
        && c.blue() >= 0x35 && c.blue() <= 0x80 && c.blue() > c.red();
}

#endif
