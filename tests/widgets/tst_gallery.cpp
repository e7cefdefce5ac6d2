/*
 * Tests the gallery example both as a separate process and inside this one. As a process, it must
 * list every exported widget class found by scanning the library headers, and save a rich picture
 * offscreen with nothing written to standard error. Inside this process, makeSample builds one
 * sample by class name, PlacedSample shows it in a window, and inside finds the library widget in
 * it, so each test checks what that sample displays. The last tests check that texts follow the
 * language in the settings store and that the window lays its cells out in rows that fit its
 * width.
 */
#include "gallerywindow.h"
#include "samples.h"

#include "nodisplay.h"
#include "qrxdaystable.h"
#include "qrxdialog.h"
#include "qrxglobalconfig.h"
#include "qrxsettingleft.h"
#include "qrxtablemenu.h"
#include "qrxtoken.h"
#include "qrxuserlogin.h"
#include "tempinstallroot.h"

#include <QAbstractButton>
#include <QApplication>
#include <QAbstractItemView>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The gallery program: it shows every exported library widget and saves a
// picture of itself offscreen.
class TestGallery : public QObject
{
    Q_OBJECT
private slots:
    void listsEveryExportedWidget();
    void savesAPictureQuietly();
    void tableMenuShowsItsActionsInRows();
    void settingsColumnShowsEntries();
    void dialogShowsContentAndButtons();
    void daysTableShowsAMonth();
    void tokensShowARunOfDaysOneChosen();
    void samplesSpeakTheLibraryLanguage();
    void rowsFollowTheWindowWidth_data();
    void rowsFollowTheWindowWidth();
};

namespace {

// Exported library classes that are not widgets.
const QSet<QString> NotWidgetBases{ QStringLiteral("QObject"), QStringLiteral("QEvent"), QStringLiteral("QThread"),
                                    QStringLiteral("QRXBaseObject"), QStringLiteral("QRunnable") };

// Scans every header under WIDGETS_SOURCE_DIR for exported class declarations. Only the first base
// after the colon is captured, a declaration laid out any other way does not match, and headers
// that cannot be opened are skipped.
QStringList exportedWidgets()
{
    QStringList names;
    const QRegularExpression declaration(QStringLiteral("class RXWIDGETS_EXPORT (QRX\\w+) : public (\\w+)"));
    QDirIterator it(QStringLiteral(WIDGETS_SOURCE_DIR), { QStringLiteral("*.h") }, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile header(it.next());
        if (!header.open(QIODevice::ReadOnly))
            continue;
        auto match = declaration.globalMatch(QString::fromUtf8(header.readAll()));
        while (match.hasNext()) {
            const auto m = match.next();
            const QString name = m.captured(1);
            // Private classes and QRXData are left out, as are classes whose captured base is in
            // NotWidgetBases.
            if (!name.endsWith(QLatin1String("Private")) && name != QLatin1String("QRXData")
                && !NotWidgetBases.contains(m.captured(2)))
                names << name;
        }
    }
    return names;
}

} // namespace

void TestGallery::listsEveryExportedWidget()
{
    QProcess gallery;
    gallery.start(QStringLiteral(GALLERY_BIN), { QStringLiteral("--list") });
    QVERIFY(gallery.waitForFinished(120000));
    QCOMPARE(gallery.exitCode(), 0);
    QStringList listed;
    for (const QString& line : QString::fromUtf8(gallery.readAllStandardOutput()).split(QLatin1Char('\n')))
        listed << line.section(QLatin1Char(' '), 0, 0);
    const QStringList widgets = exportedWidgets();
    // Guards the scan itself: if the pattern stopped matching, the loop below would pass on an
    // empty list.
    QVERIFY(widgets.contains(QStringLiteral("QRXSubfieldWidget")));
    for (const QString& name : widgets)
        QVERIFY2(listed.contains(name), qPrintable(name + QStringLiteral(" is missing from the gallery")));
}

void TestGallery::savesAPictureQuietly()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("gallery.png"));
    // The login dialog's sample reads the settings store. Started outside a
    // desktop session (no runtime folder), as from a console.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("root")));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("tmp")));
    QProcess gallery;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("ORBEL_ROOT"), dir.filePath(QStringLiteral("root")));
    env.insert(QStringLiteral("TMPDIR"), dir.filePath(QStringLiteral("tmp")));
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    // Removing QT_LOGGING_RULES means the default Qt logging applies to the standard error check
    // below.
    env.remove(QStringLiteral("QT_LOGGING_RULES"));
    gallery.setProcessEnvironment(env);
    gallery.start(QStringLiteral(GALLERY_BIN), { QStringLiteral("--grab"), file });
    QVERIFY(gallery.waitForFinished(60000));
    QCOMPARE(gallery.exitStatus(), QProcess::NormalExit);
    QCOMPARE(gallery.exitCode(), 0);
    // Qt and the library say nothing: no painter or platform warning.
    const QString said = QString::fromUtf8(gallery.readAllStandardError());
    QVERIFY2(said.isEmpty(), qPrintable(said));
    // With no runtime folder in the environment, the test expects privateRuntimeFolderIn to report
    // one under the given tmp folder.
    QVERIFY(privateRuntimeFolderIn(dir.filePath(QStringLiteral("tmp"))));
    const QImage picture(file);
    QVERIFY(!picture.isNull());
    // The wide samples (the common bar is 1024 wide) and many rows.
    QVERIFY(picture.width() >= 1024);
    QVERIFY(picture.height() > 800);
    QSet<QRgb> colours;
    // Sampling every 7th pixel in both directions keeps the loop cheap; more than 50 distinct
    // colours shows the picture is not blank or flat.
    for (int y = 0; y < picture.height(); y += 7)
        for (int x = 0; x < picture.width(); x += 7)
            colours.insert(picture.pixel(x, y));
    QVERIFY(colours.size() > 50);
}

namespace {

// Returns null when no sample has that class name; the returned unique_ptr owns whatever make
// produced.
std::unique_ptr<QWidget> makeSample(const QString& className)
{
    for (const GallerySample& sample : gallerySamples()) {
        if (sample.className == className)
            return std::unique_ptr<QWidget>(sample.make());
    }
    return nullptr;
}

template <typename W>
W* inside(QWidget* sample)
{
    // The sample may be the widget itself or wrap it; findChild searches recursively and returns
    // null when nothing matches.
    if (W* w = qobject_cast<W*>(sample))
        return w;
    return sample->findChild<W*>();
}

// The share of the widget's pixels that it paints on.
double paintedShare(QWidget* widget)
{
    const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // A null grab counts as nothing painted and avoids dividing by zero; otherwise, for example,
    // 4,600 painted pixels out of a 100 by 50 grab give 0.92.
    if (image.isNull())
        return 0;
    int painted = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            painted += qAlpha(image.pixel(x, y)) > 0;
    return double(painted) / (image.width() * image.height());
}

} // namespace

namespace {

// The sample, placed in a shown window as the gallery places it.
struct PlacedSample
{
    // window is declared before sample, so it is already constructed when the initializer builds
    // the sample and setParent runs.
    explicit PlacedSample(const QString& className)
        : sample(makeSample(className))
    {
        if (!sample)
            return;
        sample->setParent(&window);
        sample->show();
        window.resize(sample->size());
        window.show();
        // exposed stays false when there is no sample, which is why the tests check both fields.
        exposed = QTest::qWaitForWindowExposed(&window);
    }

    QWidget window;
    // Declared after window, so it is destroyed first: the unique_ptr deletes the sample before
    // the window could delete it as a child.
    std::unique_ptr<QWidget> sample;
    bool exposed = false;
};

} // namespace

void TestGallery::tableMenuShowsItsActionsInRows()
{
    PlacedSample placed(QStringLiteral("QRXTableMenu"));
    QVERIFY(placed.sample && placed.exposed);
    QRXTableMenu* menu = inside<QRXTableMenu>(placed.sample.get());
    QVERIFY(menu);
    QVERIFY(menu->isVisible());
    // More actions than one row holds (7 cells a row), drawn over the whole
    // menu.
    QVERIFY(menu->actions().size() > 7);
    // A size equal to minimumSizeHint and more than 90% of pixels painted show that the rows fill
    // the menu with no empty area.
    QCOMPARE(menu->size(), menu->minimumSizeHint());
    QVERIFY(paintedShare(menu) > 0.9);
}

void TestGallery::settingsColumnShowsEntries()
{
    PlacedSample placed(QStringLiteral("QRXSettingLeft"));
    QVERIFY(placed.sample && placed.exposed);
    QRXSettingLeft* column = inside<QRXSettingLeft>(placed.sample.get());
    QVERIFY(column);
    QAbstractItemView* entries = column->findChild<QAbstractItemView*>();
    QVERIFY(entries && entries->isVisible() && entries->model());
    QVERIFY(entries->model()->rowCount() >= 3);
    QVERIFY(column->rect().contains(entries->geometry()));
    // The entry list must lie inside the column and start no higher than the column's title
    // height.
    QVERIFY(entries->y() >= column->GetTitleHeight());
}

void TestGallery::dialogShowsContentAndButtons()
{
    PlacedSample placed(QStringLiteral("QRXDialog"));
    QVERIFY(placed.sample && placed.exposed);
    QRXDialog* dialog = inside<QRXDialog>(placed.sample.get());
    QVERIFY(dialog);
    bool text = false;
    for (QLabel* label : dialog->GetContentWidgetBox()->findChildren<QLabel*>())
        text = text || (label->isVisible() && !label->text().isEmpty());
    QVERIFY(text);
    QVERIFY(!dialog->GetBottomWidgetBox()->findChildren<QAbstractButton*>().isEmpty());
}

void TestGallery::daysTableShowsAMonth()
{
    PlacedSample placed(QStringLiteral("QRXDaysTable"));
    QVERIFY(placed.sample && placed.exposed);
    QVERIFY(inside<QRXDaysTable>(placed.sample.get()));
    QSet<int> days;
    for (QRXToken* token : placed.sample->findChildren<QRXToken*>()) {
        // Only tokens with a valid date and text count, and the set merges duplicates, so days
        // holds distinct day numbers.
        if (token->GetDate().isValid() && !token->text().isEmpty())
            days.insert(token->text().toInt());
    }
    // Every day of one month, 28 to 31 of them.
    QVERIFY2(days.size() >= 28 && days.contains(1) && days.contains(28), qPrintable(QString::number(days.size())));
}

void TestGallery::tokensShowARunOfDaysOneChosen()
{
    PlacedSample placed(QStringLiteral("QRXToken"));
    QVERIFY(placed.sample && placed.exposed);
    QList<QRXToken*> tokens = placed.sample->findChildren<QRXToken*>();
    // The sample may itself be a token; putting it first keeps it at the start of the run of
    // dates.
    if (QRXToken* self = qobject_cast<QRXToken*>(placed.sample.get()))
        tokens.prepend(self);
    QVERIFY(tokens.size() >= 7);
    int chosen = 0;
    for (int i = 0; i < tokens.size(); ++i) {
        QVERIFY(tokens.at(i)->GetDate().isValid());
        QCOMPARE(tokens.at(i)->text(), QString::number(tokens.at(i)->GetDate().day()));
        // Each date must be the day after the one before it, in the order findChildren returns the
        // tokens.
        if (i > 0)
            QCOMPARE(tokens.at(i - 1)->GetDate().addDays(1), tokens.at(i)->GetDate());
        chosen += tokens.at(i)->IsSelected();
    }
    QCOMPARE(chosen, 1);
}

void TestGallery::samplesSpeakTheLibraryLanguage()
{
    // The library's texts come in the language stored in settings.dat, as in
    // a module of the suite; the untranslated ones are Chinese.
    TempInstallRoot root;
    QVERIFY(root.isValid());
    QString unused;
    // English is stored as the language before the application is prepared, so the sample built
    // next is expected to show English texts.
    QVERIFY(QRXGlobalConfig::ChangeLocale(QStringLiteral("en"), unused));
    prepareGalleryApplication(*qApp);
    std::unique_ptr<QWidget> sample = makeSample(QStringLiteral("QRXUserLogin"));
    QVERIFY(sample);
    QLabel* account = sample->findChild<QLabel*>(QStringLiteral("lblAccount"));
    QVERIFY(account);
    const QString shown = account->text();
    // The sample is deleted and the language and style sheet restored before comparing, because a
    // failing QCOMPARE returns at once and would leave the application in English for later tests.
    sample.reset();

    // The next test starts untranslated and unstyled again.
    QVERIFY(QRXGlobalConfig::ChangeLocale(QStringLiteral("zh_CN"), unused));
    QRXGlobalConfig::LoadLanguage();
    qApp->setStyleSheet(QString());
    QCOMPARE(shown, QStringLiteral("User/CC No./E-mail (verified)"));
}

void TestGallery::rowsFollowTheWindowWidth_data()
{
    QTest::addColumn<QList<int>>("widths"); // given to the shown window in turn
    QTest::newRow("as it opens") << QList<int>();
    QTest::newRow("widened") << QList<int>{ 1600 };
    QTest::newRow("widened, then narrowed") << QList<int>{ 1600, 1200 };
}

// Nothing is cut at the right (no sideways scrolling), and no row leaves
// room at its end for the first sample of the next.
void TestGallery::rowsFollowTheWindowWidth()
{
    QFETCH(QList<int>, widths);
    TempInstallRoot root; // the login sample reads the settings store
    QVERIFY(root.isValid());
    GalleryWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Each width is applied in turn; an empty list keeps the size the window opens with.
    for (int width : widths)
        window.resize(width, window.height());
    QWidget* sheet = window.widget();
    const int visible = window.viewport()->width();
    // Retried because the sheet may take its new width only after queued layout events.
    QTRY_VERIFY2(sheet->width() <= visible,
                 qPrintable(QStringLiteral("sheet %1 wide in a view %2 wide").arg(sheet->width()).arg(visible)));

    QList<QWidget*> cells = sheet->findChildren<QWidget*>(QStringLiteral("gallery_cell"), Qt::FindDirectChildrenOnly);
    QCOMPARE(cells.size(), gallerySamples().size());
    // Sorting top to bottom, then left to right, puts cells with equal y next to each other so
    // they can be grouped into rows.
    std::sort(cells.begin(), cells.end(), [](QWidget* a, QWidget* b) {
        return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x();
    });
    QList<QList<QWidget*>> rows;
    for (QWidget* cell : cells) {
        if (rows.isEmpty() || cell->y() != rows.last().first()->y())
            rows.append(QList<QWidget*>());
        rows.last().append(cell);
    }
    // At least two rows, with two cells in the first, are needed to measure the margin and the
    // spacing.
    QVERIFY(rows.size() > 1 && rows.first().size() > 1);
    const int margin = rows.first().first()->x();
    // For example, a first cell at x 10 that ends on pixel 209 and a second at x 216 give 216 -
    // 209 - 1 = 6.
    const int spacing = rows.first().at(1)->x() - rows.first().first()->geometry().right() - 1;
    int bottom = 0;
    for (int r = 0; r < rows.size(); ++r) {
        QCOMPARE(rows.at(r).first()->x(), margin);
        QVERIFY(rows.at(r).first()->y() >= bottom); // below the row above
        for (QWidget* cell : rows.at(r)) {
            QVERIFY2(cell->geometry().right() < visible, qPrintable(cell->findChild<QLabel*>()->text()));
            bottom = qMax(bottom, cell->geometry().bottom() + 1);
        }
        if (r + 1 < rows.size()) {
            const int end = rows.at(r).last()->geometry().right() + 1;
            // The next row's first cell must not fit after this row: in a view 1200 wide, a row
            // ending at 1000 with spacing 6, a next cell 200 wide and margin 10 gives 1000 + 6 +
            // 200 + 10 = 1216, which exceeds 1200.
            QVERIFY2(end + spacing + rows.at(r + 1).first()->width() + margin > visible,
                     qPrintable(rows.at(r + 1).first()->findChild<QLabel*>()->text() + " would fit after "
                                + rows.at(r).last()->findChild<QLabel*>()->text()));
        }
    }
}

QTEST_MAIN(TestGallery)
#include "tst_gallery.moc"
