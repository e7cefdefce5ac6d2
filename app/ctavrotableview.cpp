/*
 * Overrides paintEvent with an empty body, so the table view never paints its viewport.
 */
#include "ctavrotableview.h"

CTavroTableView::CTavroTableView(QWidget* parent)
    : QTableView(parent)
{
}

void CTavroTableView::paintEvent(QPaintEvent*)
{
}
