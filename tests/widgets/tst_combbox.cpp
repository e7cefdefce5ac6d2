/*
 * Checks the library combo box and common bar through what they show: the combo takes no focus and
 * uses a QRXListView popup that takes no focus and ignores the wheel. The common bar starts 1024
 * by 72, keeps its width but takes the image's height when given a background image, and by
 * default paints every column from the 1 by 72 strip in the resources.
 */
#include "qrxcombbox.h"
#include "qrxcommonbar.h"
#include "qrxlistview.h"

#include <QApplication>
#include <QImage>
#include <QtTest>

// The combo box with the library's list as popup, and the common bar.
class TestCombBox : public QObject
{
    Q_OBJECT
private slots:
    void comboUsesLibraryList();
    void popupTakesNoFocus();
    void commonBarSize_data();
    void commonBarSize();
    void commonBarTilesItsImage();
};

void TestCombBox::comboUsesLibraryList()
{
    QRXCombBox box;
    QCOMPARE(box.focusPolicy(), Qt::NoFocus);
    // qobject_cast yields null unless the popup view really is the library list, so the check
    // below fails for any other view.
    QRXListView* list = qobject_cast<QRXListView*>(box.view());
    QVERIFY(list);
    QCOMPARE(list->focusPolicy(), Qt::NoFocus);
    box.addItems({ QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") });
    QCOMPARE(list->model()->rowCount(), 3);
}

void TestCombBox::popupTakesNoFocus()
{
    QWidget window;
    QRXCombBox* box = new QRXCombBox(&window);
    box->addItems({ QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three") });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    box->showPopup();
    QTRY_VERIFY(box->view()->isVisible());
    QWidget* popup = box->view()->window();
    QVERIFY(popup != &window);
    QVERIFY(!box->view()->hasFocus());
    // Every descendant of the popup window is checked, and a failure names the class of the widget
    // that holds focus.
    for (QWidget* w : popup->findChildren<QWidget*>())
        QVERIFY2(!w->hasFocus(), qPrintable(QString::fromLatin1(w->metaObject()->className())));

    // The list ignores the wheel: the current row stays.
    box->setCurrentIndex(0);
    // An angle delta of -120 is one wheel notch downward, sent straight to the viewport near its
    // top left corner.
    QWheelEvent wheel(QPointF(5, 5), box->view()->viewport()->mapToGlobal(QPoint(5, 5)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(box->view()->viewport(), &wheel);
    QCOMPARE(box->currentIndex(), 0);
    box->hidePopup();
}

void TestCombBox::commonBarSize_data()
{
    QTest::addColumn<QSize>("image");
    QTest::addColumn<QSize>("bar");
    QTest::newRow("a thin strip") << QSize(1, 40) << QSize(1024, 40);
    QTest::newRow("a wide tile") << QSize(30, 90) << QSize(1024, 90);
}

void TestCombBox::commonBarSize()
{
    QFETCH(QSize, image);
    QRXCommonBar bar;
    QCOMPARE(bar.size(), QSize(1024, 72));
    QVERIFY(bar.autoFillBackground());
    QImage tile(image, QImage::Format_RGB32);
    tile.fill(Qt::red);
    bar.SetBackgroundImage(tile);
    QTEST(bar.size(), "bar");
}

void TestCombBox::commonBarTilesItsImage()
{
    QRXCommonBar bar;
    const QImage strip(QStringLiteral(":/images/commonbar.png"));
    // The strip is one pixel wide and as tall as the bar, so each grabbed pixel should equal the
    // strip pixel of the same row.
    QCOMPARE(strip.size(), QSize(1, 72));
    const QImage shot = bar.grab().toImage();
    // Every column repeats the one-pixel strip.
    for (int x : { 0, 500, 1023 })
        for (int y : { 0, 36, 71 })
            QCOMPARE(shot.pixelColor(x, y).rgb(), strip.pixelColor(0, y).rgb());
}

QTEST_MAIN(TestCombBox)
#include "tst_combbox.moc"
