#ifndef CTAVROTABLEVIEW_H
#define CTAVROTABLEVIEW_H

#include <QTableView>

// A table view that draws no cells.
class CTavroTableView : public QTableView
{
    Q_OBJECT
public:
    explicit CTavroTableView(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

#endif
