/*
 * Tests the thin styled controls: each keeps its own class name, has a QRXBaseObject part and the
 * expected focus policy, and has no private-data object among its children; several start with
 * fixed values. Most tests are on the list view: its defaults, how its use type sets the scroll
 * bars and repaints, the filler rows it draws below its last item, and how it ignores the wheel
 * and moves with the button held. RecordingStyle sits between the view and the real style to
 * capture those filler rows. rowsModel builds the item models they are measured against.
 */
#include "qrxcheckbox.h"
#include "qrxgroupbox.h"
#include "qrxlineedit.h"
#include "qrxlistview.h"
#include "qrxmenu.h"
#include "qrxprogressbar.h"
#include "qrxpushbutton.h"
#include "qrxradiobutton.h"
#include "qrxslider.h"
#include "qrxtextedit.h"
#include "qrxtreeview.h"

#include <QLineEdit>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <QTextEdit>
#include <QtTest>

#include <memory>

// The thin styled controls, the list view with its filler rows, and the menu.
class TestControls : public QObject
{
    Q_OBJECT
private slots:
    void simpleControls_data();
    void simpleControls();
    void startValues();
    void textEditClick();
    void listViewDefaults();
    void listViewUseType();
    void fillerRows_data();
    void fillerRows();
    void wheelAndMoveIgnored();
};

namespace {

// Records the item rows the style is asked to draw that belong to no index:
// the list view's filler rows.
class RecordingStyle : public QProxyStyle
{
public:
    // Rectangles of the filler rows in the order they are drawn; the test clears this before the
    // paint it measures.
    QList<QRect> fillers;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        if (element == CE_ItemViewItem) {
            const auto* item = qstyleoption_cast<const QStyleOptionViewItem*>(option);
            // Real items carry a valid model index, so an invalid one marks a row drawn for no
            // item; the const_cast is needed because drawControl is const.
            if (item && !item->index.isValid())
                const_cast<RecordingStyle*>(this)->fillers.append(option->rect);
        }
        // Forwarding keeps the normal drawing, so recording changes nothing on screen.
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

// Builds a model of the given number of items, each with the given height in its size hint, owned
// by parent so it goes with the view; zero rows gives an empty model.
QStandardItemModel* rowsModel(int rows, int height, QObject* parent)
{
    auto* model = new QStandardItemModel(parent);
    for (int i = 0; i < rows; ++i) {
        auto* item = new QStandardItem(QStringLiteral("row %1").arg(i));
        item->setSizeHint(QSize(50, height));
        model->appendRow(item);
    }
    return model;
}

} // namespace

void TestControls::simpleControls_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<int>("focus");
    QTest::addColumn<int>("plainFocus"); // focus of the plain Qt class, -1 when NoFocus is expected
    QTest::newRow("check box") << "QRXCheckBox" << int(Qt::NoFocus) << -1;
    // Line edit and text edit keep a focus policy; the expected value comes from a fresh instance
    // and must match a plain Qt instance of the same kind.
    QTest::newRow("line edit") << "QRXLineEdit" << int(QRXLineEdit().focusPolicy()) << int(QLineEdit().focusPolicy());
    QTest::newRow("progress bar") << "QRXProgressBar" << int(Qt::NoFocus) << -1;
    QTest::newRow("push button") << "QRXPushButton" << int(Qt::NoFocus) << -1;
    QTest::newRow("radio button") << "QRXRadioButton" << int(Qt::NoFocus) << -1;
    QTest::newRow("slider") << "QRXSlider" << int(Qt::NoFocus) << -1;
    QTest::newRow("tree view") << "QRXTreeView" << int(Qt::NoFocus) << -1;
    QTest::newRow("text edit") << "QRXTextEdit" << int(QRXTextEdit().focusPolicy()) << int(QTextEdit().focusPolicy());
    QTest::newRow("group box") << "QRXGroupBox" << int(Qt::NoFocus) << -1;
    QTest::newRow("list view") << "QRXListView" << int(Qt::NoFocus) << -1;
    QTest::newRow("menu") << "QRXMenu" << int(Qt::NoFocus) << -1;
}

void TestControls::simpleControls()
{
    QFETCH(QString, className);
    QFETCH(int, focus);
    QFETCH(int, plainFocus);
    QWidget parent;
    // w is declared after parent, so it is deleted first and leaves parent's child list before
    // parent deletes its children; in the other order the widget would be deleted twice.
    std::unique_ptr<QWidget> w;
    // Any name not matched by an earlier branch makes a menu, so a new row in the data needs its
    // own branch here.
    if (className == QLatin1String("QRXCheckBox")) w.reset(new QRXCheckBox(&parent));
    else if (className == QLatin1String("QRXLineEdit")) w.reset(new QRXLineEdit(&parent));
    else if (className == QLatin1String("QRXProgressBar")) w.reset(new QRXProgressBar(&parent));
    else if (className == QLatin1String("QRXPushButton")) w.reset(new QRXPushButton(&parent));
    else if (className == QLatin1String("QRXRadioButton")) w.reset(new QRXRadioButton(&parent));
    else if (className == QLatin1String("QRXSlider")) w.reset(new QRXSlider(&parent));
    else if (className == QLatin1String("QRXTreeView")) w.reset(new QRXTreeView(&parent));
    else if (className == QLatin1String("QRXTextEdit")) w.reset(new QRXTextEdit(&parent));
    else if (className == QLatin1String("QRXGroupBox")) w.reset(new QRXGroupBox(&parent));
    else if (className == QLatin1String("QRXListView")) w.reset(new QRXListView(&parent));
    else w.reset(new QRXMenu(&parent));

    QCOMPARE(QString(w->metaObject()->className()), className);
    QVERIFY(w->qt_metacast("QRXBaseObject") != nullptr);
    // The cast gives an address other than the widget's own, so the QRXBaseObject part sits at a
    // nonzero offset inside the object.
    QVERIFY(w->qt_metacast("QRXBaseObject") != static_cast<void*>(w.get()));
    QCOMPARE(int(w->focusPolicy()), focus);
    // A value of -1 means there is no plain class to compare with, and the expected focus is
    // NoFocus.
    if (plainFocus >= 0)
        QCOMPARE(focus, plainFocus);
    // The private object is no child of the widget.
    for (QObject* child : w->children())
        QVERIFY(!child->inherits("QRXData"));
}

void TestControls::startValues()
{
    QRXProgressBar bar;
    QCOMPARE(bar.value(), 24);
    QCOMPARE(bar.alignment(), Qt::AlignCenter);

    QRXSlider slider;
    QCOMPARE(slider.orientation(), Qt::Horizontal);
    QCOMPARE(slider.value(), 10);

    QWidget parent;
    QRXTreeView tree(&parent);
    QCOMPARE(tree.frameShape(), QFrame::NoFrame);
    QVERIFY(!tree.dragEnabled());
    QVERIFY(!tree.acceptDrops());
    QVERIFY(tree.uniformRowHeights());
    QCOMPARE(tree.editTriggers(), QAbstractItemView::NoEditTriggers);

    QRXGroupBox group(&parent);
    QCOMPARE(group.title(), QString());

    QRXPushButton push(&parent);
    QVERIFY(push.parent() == &parent);
}

void TestControls::textEditClick()
{
    // A click places the cursor exactly as in a plain text edit: the
    // release still reaches the editor after the input-panel request.
    QRXTextEdit styled;
    QTextEdit plain;
    // Both editors get the same size, text and click, so any difference in cursor position comes
    // from the styled class.
    for (QTextEdit* edit : { static_cast<QTextEdit*>(&styled), &plain }) {
        edit->resize(300, 100);
        edit->setPlainText(QStringLiteral("hello world"));
        edit->show();
        QVERIFY(QTest::qWaitForWindowExposed(edit));
        QTest::mouseClick(edit->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(250, 80));
    }
    QCOMPARE(styled.textCursor().position(), plain.textCursor().position());
    // The point (250, 80) lies past the end of "hello world", so the cursor lands at its end,
    // position 11.
    QCOMPARE(styled.textCursor().position(), 11);
}

void TestControls::listViewDefaults()
{
    QRXListView view;
    QCOMPARE(view.GetUseType(), QRXListView::UseForGeneral);
    QCOMPARE(view.frameShape(), QFrame::NoFrame);
    QVERIFY(!view.dragEnabled());
    QVERIFY(!view.acceptDrops());
    QCOMPARE(view.editTriggers(), QAbstractItemView::NoEditTriggers);
    QVERIFY(!view.hasAutoScroll());
    // The useType property reads 0 for UseForGeneral.
    QCOMPARE(view.property("useType").toInt(), 0);
    QVERIFY(view.GetItemViewHeight() >= 30);
    QVERIFY(view.GetHeaderSectionHeight() >= 9);
}

void TestControls::listViewUseType()
{
    // Counts paint events on the viewport without consuming them, since eventFilter returns false.
    struct PaintCounter : QObject
    {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint)
                ++paints;
            return false;
        }
    } counter;
    QRXListView view;
    view.resize(200, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.viewport()->installEventFilter(&counter);
    QCoreApplication::processEvents();
    // Paints caused by showing are flushed and discarded, so only those caused by SetUseType are
    // counted.
    counter.paints = 0;

    view.SetUseType(QRXListView::UseForGeneral); // unchanged: no repaint
    QCoreApplication::processEvents();
    QCOMPARE(counter.paints, 0);

    view.SetUseType(QRXListView::UseForSetting);
    QCOMPARE(view.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(view.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // QTRY_VERIFY processes events while it retries, so the repaint does not have to happen inside
    // SetUseType.
    QTRY_VERIFY(counter.paints > 0);

    view.SetUseType(QRXListView::UseForGeneral);
    QCOMPARE(view.horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    QCOMPARE(view.verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
}

void TestControls::fillerRows_data()
{
    QTest::addColumn<int>("rows");        // -1: no model
    QTest::addColumn<int>("rowHeight");
    QTest::addColumn<bool>("leftToRight");
    QTest::addColumn<QList<int>>("fillerTops");

    // Three rows of 30 end on pixel row 89, so fillers start there and step by 30: 89, 119, 149. A
    // fourth at 179 would reach 208, past the 200 pixel viewport, and is not expected.
    QTest::newRow("three rows of 30 in 200") << 3 << 30 << false << QList<int>{ 89, 119, 149 };
    // One row of 50 ends on 49, which gives 49, 99 and 149; the next, at 199, would not fit.
    QTest::newRow("one row of 50") << 1 << 50 << false << QList<int>{ 49, 99, 149 };
    // Seven rows of 30 already cover 210 pixels, so no filler is expected. The same holds for
    // overflowing rows, no model, an empty model and left to right flow.
    QTest::newRow("rows fill the view") << 7 << 30 << false << QList<int>{};
    QTest::newRow("rows overflow") << 20 << 30 << false << QList<int>{};
    QTest::newRow("no model") << -1 << 30 << false << QList<int>{};
    QTest::newRow("empty model") << 0 << 30 << false << QList<int>{};
    QTest::newRow("left to right") << 3 << 30 << true << QList<int>{};
}

void TestControls::fillerRows()
{
    QFETCH(int, rows);
    QFETCH(int, rowHeight);
    QFETCH(bool, leftToRight);
    QFETCH(QList<int>, fillerTops);

    auto* style = new RecordingStyle;
    QRXListView view;
    view.setStyle(style);
    // With zero spacing the rows sit back to back, so the expected tops follow from the row height
    // alone.
    view.setSpacing(0);
    if (leftToRight)
        view.setFlow(QListView::LeftToRight);
    if (rows >= 0)
        view.setModel(rowsModel(rows, rowHeight, &view));
    view.resize(200, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QCOMPARE(view.viewport()->height(), 200);
    // Clearing just before the synchronous repaint() keeps only the fillers of that single paint,
    // not those drawn when the view was shown.
    style->fillers.clear();
    view.viewport()->repaint();

    QList<int> tops;
    for (const QRect& r : qAsConst(style->fillers)) {
        tops << r.top();
        QCOMPARE(r.height(), rowHeight);
        QCOMPARE(r.left(), 0);
        // Each filler spans the whole view width, not the item width of 50 from the size hint.
        QCOMPARE(r.width(), view.width());
    }
    QCOMPARE(tops, fillerTops);
    // The view does not own the style, so it is detached before the style is deleted here.
    view.setStyle(nullptr);
    delete style;
}

void TestControls::wheelAndMoveIgnored()
{
    QRXListView view;
    // 50 rows of 30 are far taller than the 200 pixel view, so the view could scroll if the wheel
    // were honoured.
    view.setModel(rowsModel(50, 30, &view));
    view.resize(200, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.setCurrentIndex(view.model()->index(0, 0));

    QWheelEvent wheel(QPointF(50, 50), view.viewport()->mapToGlobal(QPoint(50, 50)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view.viewport(), &wheel);
    QCOMPARE(view.verticalScrollBar()->value(), 0);

    // A move with the left button held over row 3 (y 95 with rows of 30) must leave the current
    // row at 0.
    QMouseEvent move(QEvent::MouseMove, QPointF(50, 95), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &move);
    QCOMPARE(view.currentIndex().row(), 0);
}

QTEST_MAIN(TestControls)
#include "tst_controls.moc"
