/*
 * Shows a frameless, always-on-top pick list of texts and ends the dialog with the chosen row, or
 * -1 when nothing was chosen. Texts are kept in m_items and copied into a one-column model as they
 * are added. Each addition widens the dialog as needed, lays it out again and switches to a paged
 * layout with up and down buttons once there are more than m_pageRows rows. Clicking a row,
 * releasing the mouse, Close, Escape and an outside hide all end the dialog through done(), where
 * a flag stops a second ending.
 */
#include "displaylist.h"

#include "qrxlistview.h"
#include "qrxpushbutton.h"
#include "tavrotr.h"

#include <QFontMetrics>
#include <QHideEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStandardItemModel>

namespace {

// Height of each of the up, down and close buttons.
const int ButtonHeight = 40;

const char* const ListStyle =
    "QListView{color:white;border:1px solid #bbbbbb;background-color:#1D3349;}"
    "QListView::item{padding:14px 0px 14px 0px;"
    "border-bottom:2px solid qlineargradient(x1:0,y1:0,x2:0,y2:1,stop:0 #132638,stop:1 #51677d);}"
    "QListView::item:selected{color:white;"
    "background:qlineargradient(x1:0,y1:0,x2:0,y2:1,stop:0 #3EB9D6,stop:0.26 #1E89B1,"
    "stop:0.65 #015D90,stop:0.66 #01467B,stop:0.90 #01518C,stop:1 #03558F);}";

// Texts are measured in the pick list's reference font; the list itself
// draws in its own.
int measuredWidth(const QString& text)
{
    const QFont font(QStringLiteral("微软雅黑"), 18, 50, false);
    return QFontMetrics(font).horizontalAdvance(text);
}

} // namespace

DisplayList::DisplayList(QWidget* parent)
    : QDialog(parent)
    , m_up(nullptr)
    , m_down(nullptr)
    , m_close(nullptr)
    , m_list(nullptr)
    , m_pageRows(10)
    , m_model(nullptr)
    , m_selected(-1)
    , m_minWidth(200)
    , m_maxWidth(1024)
    , m_width(200)
    , m_finishing(false)
{
    init();
}

DisplayList::~DisplayList() = default;

void DisplayList::init()
{
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    m_close = new QRXPushButton(this);
    m_up = new QRXPushButton(this);
    m_down = new QRXPushButton(this);
    m_list = new QRXListView(this);
    m_close->setObjectName(QStringLiteral("displaylist_close"));
    m_up->setObjectName(QStringLiteral("displaylist_up"));
    m_down->setObjectName(QStringLiteral("displaylist_down"));
    m_list->setObjectName(QStringLiteral("displaylist_list"));

    m_up->setText(tavroupdate::tr("上页"));
    m_down->setText(tavroupdate::tr("下页"));
    m_close->setText(tavroupdate::tr("关闭"));

    connect(m_up, &QAbstractButton::clicked, this, &DisplayList::OnUp);
    connect(m_down, &QAbstractButton::clicked, this, &DisplayList::OnDown);
    connect(m_close, &QAbstractButton::clicked, this, &DisplayList::OnClose);
    connect(m_list, &QAbstractItemView::clicked, this, &DisplayList::OnSelect);

    m_list->setStyleSheet(QLatin1String(ListStyle));
    // Everything starts hidden, and addItem shows only the parts that the row count needs.
    m_list->hide();
    m_up->hide();
    m_down->hide();
    m_close->hide();
}

void DisplayList::fillModel()
{
    m_list->setWordWrap(true);
    m_list->setEnabled(true);
    m_list->setUpdatesEnabled(false);
    if (!m_model)
        m_model = new QStandardItemModel(0, 1, this);

    // Starts at the model's row count, so only texts not yet in the model become rows, and each
    // addItem adds just its own row.
    for (int r = m_model->rowCount(); r < m_items.size(); ++r) {
        auto* item = new QStandardItem(m_items.at(r));
        item->setEditable(false);
        m_model->setItem(r, 0, item);

        const int w = measuredWidth(m_items.at(r));
        // Width grows to the widest text between the minimum and the maximum, and a text wider
        // than the maximum pins it there. With 200 and 1024, texts of 150, 300 and 1200 pixels
        // leave it at 200, then 300, then 1024.
        if (w > m_minWidth && w <= m_maxWidth && m_width < w)
            m_width = w;
        else if (w > m_maxWidth)
            m_width = m_maxWidth;
    }

    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The model is attached only the first time, because setModel would give the view a new
    // selection model.
    if (m_list->model() != m_model)
        m_list->setModel(m_model);
}

void DisplayList::addItem(const QString& text)
{
    m_items.append(text);
    fillModel();

    const int n = m_model->rowCount();
    const int h = rowHeight();
    // Up to m_pageRows rows (10 unless changed): the whole list shows, with the close button below
    // it.
    if (n > 0 && n <= m_pageRows) {
        m_up->hide();
        m_down->hide();
        m_list->show();
        m_close->show();
        // The extra 2 pixels cover the list's 1-pixel border at the top and bottom from the style
        // sheet.
        const int listHeight = n * h + 2;
        m_list->setGeometry(0, 0, m_width, listHeight);
        m_close->setGeometry(0, listHeight, m_width, ButtonHeight);
        resize(m_width, listHeight + ButtonHeight);
    } else if (n > m_pageRows) {
        m_up->show();
        m_down->show();
        m_list->show();
        m_close->show();
        // In the paged layout the width is never less than the up button's current width.
        m_width = qMax(m_width, m_up->width());
        // Shows two fewer rows than a page. With 10 page rows and rows 40 pixels high: 8 rows, a
        // list of 322 pixels and a dialog of 3 * 40 + 322 = 442.
        const int visible = m_pageRows > 2 ? m_pageRows - 2 : m_pageRows;
        const int listHeight = visible * h + 2;
        m_up->setGeometry(0, 0, m_width, ButtonHeight);
        m_list->setGeometry(0, ButtonHeight, m_width, listHeight);
        m_down->setGeometry(0, ButtonHeight + listHeight, m_width, ButtonHeight);
        m_close->setGeometry(0, ButtonHeight + listHeight + ButtonHeight, m_width, ButtonHeight);
        resize(m_width, ButtonHeight * 3 + listHeight);
    } else {
        m_up->hide();
        m_down->hide();
        m_list->hide();
    }

    // Every addition scrolls back to the top.
    scrollTo(0);
    m_list->setUpdatesEnabled(true);
}

int DisplayList::rowHeight() const
{
    // The library's item height adds 30 pixels for the rows' padding, but
    // under Qt 5 the style sheet's padding is already part of the style's
    // item size; the view's own row height is what the rows take.
    int h = 0;
    // Takes the tallest row the view reports, and falls back to the list's own item height when
    // there are no rows or every row reports 0.
    for (int r = 0; m_model && r < m_model->rowCount(); ++r)
        h = qMax(h, m_list->sizeHintForRow(r));
    return h > 0 ? h : m_list->GetItemViewHeight();
}

void DisplayList::setItems(const QStringList& texts)
{
    clearItems();
    for (const QString& text : texts)
        addItem(text);
}

void DisplayList::scrollTo(int position)
{
    if (QScrollBar* bar = m_list->verticalScrollBar())
        bar->setSliderPosition(position);
}

void DisplayList::selectItem(const QString& text)
{
    if (text.isEmpty() || !m_model)
        return;
    for (int r = 0; r < m_model->rowCount(); ++r) {
        const QStandardItem* item = m_model->item(r, 0);
        // Picks the first row whose text contains the given text, case-sensitively: "ab" matches
        // "cab" if that row comes before "ab".
        if (item && item->text().contains(text, Qt::CaseSensitive)) {
            m_list->setCurrentIndex(m_model->index(r, 0));
            scrollTo(r);
            m_selected = r;
            return;
        }
    }
}

void DisplayList::setCurrentRow(int row)
{
    // Out-of-range rows are ignored. Unlike selectItem, this leaves m_selected alone, so a later
    // mouse release still returns the earlier choice.
    if (row < 0 || row >= m_items.size() || !m_model)
        return;
    m_list->setCurrentIndex(m_model->index(row, 0));
    scrollTo(row);
}

void DisplayList::clearItems()
{
    m_selected = -1;
    m_items.clear();
    // The width starts over from the minimum so that the next texts set it again.
    m_width = m_minWidth;
    m_list->setUpdatesEnabled(false);
    if (m_model)
        m_model->clear();
    m_list->setUpdatesEnabled(true);
}

void DisplayList::OnUp()
{
    // Steps three less than a page (7 for 10 page rows), or a whole page when m_pageRows is 3 or
    // less; the step goes straight to the scroll bar's position.
    const int step = m_pageRows > 3 ? m_pageRows - 3 : m_pageRows;
    if (QScrollBar* bar = m_list->verticalScrollBar())
        bar->setSliderPosition(bar->value() - step);
}

void DisplayList::OnDown()
{
    const int step = m_pageRows > 3 ? m_pageRows - 3 : m_pageRows;
    if (QScrollBar* bar = m_list->verticalScrollBar())
        bar->setSliderPosition(bar->value() + step);
}

void DisplayList::OnClose()
{
    // -1 means nothing was chosen.
    done(-1);
}

void DisplayList::OnSelect(const QModelIndex& index)
{
    // The clicked row becomes both m_selected and the dialog's result.
    m_selected = index.row();
    done(m_selected);
}

void DisplayList::done(int r)
{
    // Hiding calls hideEvent, which would end the dialog with -1 once more.
    const bool outer = !m_finishing;
    // Only the outermost call clears the flag again, so it stays set throughout any nested call
    // and the hide that QDialog::done causes.
    m_finishing = true;
    QDialog::done(r);
    if (outer)
        m_finishing = false;
}

void DisplayList::reject()
{
    // Escape or the window's close: nothing chosen (a plain reject would
    // return 0, which callers read as the first row).
    done(-1);
}

void DisplayList::mouseReleaseEvent(QMouseEvent* event)
{
    // A release on the dialog itself ends it with m_selected, which is -1 unless a click or
    // selectItem has set a row since the list was cleared.
    Q_UNUSED(event)
    done(m_selected);
}

void DisplayList::hideEvent(QHideEvent* event)
{
    // Hidden by anything but done() (the window manager, a parent going):
    // nothing was chosen.
    if (event->type() == QEvent::Hide && !m_finishing) {
        // Clearing m_selected as well means a later mouse release also gives -1.
        m_selected = -1;
        done(-1);
    }
}
