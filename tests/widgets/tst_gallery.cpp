#include "samples.h"

#include "nodisplay.h"
#include "qrxdaystable.h"
#include "qrxdialog.h"
#include "qrxsettingleft.h"
#include "qrxtablemenu.h"
#include "qrxtoken.h"

#include <QAbstractButton>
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
    void printsWithoutADisplay_data();
    void printsWithoutADisplay();
    void samplesShowTheirWidgetAtWork_data();
    void samplesShowTheirWidgetAtWork();
};

namespace {

// Exported library classes that are not widgets.
const QSet<QString> NotWidgetBases{ QStringLiteral("QObject"), QStringLiteral("QEvent"), QStringLiteral("QThread"),
                                    QStringLiteral("QRXBaseObject"), QStringLiteral("QRunnable") };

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
    QVERIFY(gallery.waitForFinished(30000));
    QCOMPARE(gallery.exitCode(), 0);
    QStringList listed;
    for (const QString& line : QString::fromUtf8(gallery.readAllStandardOutput()).split(QLatin1Char('\n')))
        listed << line.section(QLatin1Char(' '), 0, 0);
    const QStringList widgets = exportedWidgets();
    QVERIFY(widgets.contains(QStringLiteral("QRXSubfieldWidget")));
    for (const QString& name : widgets)
        QVERIFY2(listed.contains(name), qPrintable(name + QStringLiteral(" is missing from the gallery")));
}

void TestGallery::savesAPictureQuietly()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("gallery.png"));
    // The login dialog's sample reads the settings store; Qt wants a
    // private runtime folder.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("root")));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("runtime")));
    QVERIFY(QFile::setPermissions(dir.filePath(QStringLiteral("runtime")),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QProcess gallery;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("ORBEL_ROOT"), dir.filePath(QStringLiteral("root")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("runtime")));
    env.remove(QStringLiteral("QT_LOGGING_RULES"));
    gallery.setProcessEnvironment(env);
    gallery.start(QStringLiteral(GALLERY_BIN), { QStringLiteral("--grab"), file });
    QVERIFY(gallery.waitForFinished(60000));
    QCOMPARE(gallery.exitStatus(), QProcess::NormalExit);
    QCOMPARE(gallery.exitCode(), 0);
    // Qt and the library say nothing: no painter or platform warning.
    const QString said = QString::fromUtf8(gallery.readAllStandardError());
    QVERIFY2(said.isEmpty(), qPrintable(said));
    const QImage picture(file);
    QVERIFY(!picture.isNull());
    // The wide samples (the common bar is 1024 wide) and many rows.
    QVERIFY(picture.width() >= 1024);
    QVERIFY(picture.height() > 800);
    QSet<QRgb> colours;
    for (int y = 0; y < picture.height(); y += 7)
        for (int x = 0; x < picture.width(); x += 7)
            colours.insert(picture.pixel(x, y));
    QVERIFY(colours.size() > 50);
}

void TestGallery::printsWithoutADisplay_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("expected");
    QTest::newRow("help") << QStringLiteral("--help") << QStringLiteral("--grab <file>");
    QTest::newRow("list") << QStringLiteral("--list") << QStringLiteral("QRXTableMenu");
}

void TestGallery::printsWithoutADisplay()
{
    QFETCH(QString, option);
    QFETCH(QString, expected);
    QProcess gallery;
    gallery.setProcessEnvironment(withoutADisplay());
    gallery.start(QStringLiteral(GALLERY_BIN), { option });
    QVERIFY(gallery.waitForFinished(30000));
    QCOMPARE(gallery.exitStatus(), QProcess::NormalExit);
    QCOMPARE(gallery.exitCode(), 0);
    QVERIFY(QString::fromUtf8(gallery.readAllStandardOutput()).contains(expected));
}

namespace {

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
    if (W* w = qobject_cast<W*>(sample))
        return w;
    return sample->findChild<W*>();
}

// The share of the widget's pixels that it paints on.
double paintedShare(QWidget* widget)
{
    const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    if (image.isNull())
        return 0;
    int painted = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            painted += qAlpha(image.pixel(x, y)) > 0;
    return double(painted) / (image.width() * image.height());
}

} // namespace

void TestGallery::samplesShowTheirWidgetAtWork_data()
{
    QTest::addColumn<QString>("className");
    QTest::newRow("table menu: its actions in rows") << QStringLiteral("QRXTableMenu");
    QTest::newRow("settings column: entries") << QStringLiteral("QRXSettingLeft");
    QTest::newRow("dialog: content and buttons") << QStringLiteral("QRXDialog");
    QTest::newRow("days table: a month") << QStringLiteral("QRXDaysTable");
    QTest::newRow("token: a run of days, one chosen") << QStringLiteral("QRXToken");
}

void TestGallery::samplesShowTheirWidgetAtWork()
{
    QFETCH(QString, className);
    // Placed in a window as the gallery places it.
    QWidget window;
    std::unique_ptr<QWidget> sample = makeSample(className);
    QVERIFY(sample);
    sample->setParent(&window);
    sample->show();
    window.resize(sample->size());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    if (className == QLatin1String("QRXTableMenu")) {
        QRXTableMenu* menu = inside<QRXTableMenu>(sample.get());
        QVERIFY(menu);
        QVERIFY(menu->isVisible());
        // More actions than one row holds (7 cells a row), drawn over the
        // whole menu.
        QVERIFY(menu->actions().size() > 7);
        QCOMPARE(menu->size(), menu->minimumSizeHint());
        QVERIFY(paintedShare(menu) > 0.9);
    } else if (className == QLatin1String("QRXSettingLeft")) {
        QRXSettingLeft* column = inside<QRXSettingLeft>(sample.get());
        QVERIFY(column);
        QAbstractItemView* entries = column->findChild<QAbstractItemView*>();
        QVERIFY(entries && entries->isVisible() && entries->model());
        QVERIFY(entries->model()->rowCount() >= 3);
        QVERIFY(column->rect().contains(entries->geometry()));
        QVERIFY(entries->y() >= column->GetTitleHeight());
    } else if (className == QLatin1String("QRXDialog")) {
        QRXDialog* dialog = inside<QRXDialog>(sample.get());
        QVERIFY(dialog);
        bool text = false;
        for (QLabel* label : dialog->GetContentWidgetBox()->findChildren<QLabel*>())
            text = text || (label->isVisible() && !label->text().isEmpty());
        QVERIFY(text);
        QVERIFY(!dialog->GetBottomWidgetBox()->findChildren<QAbstractButton*>().isEmpty());
    } else if (className == QLatin1String("QRXDaysTable")) {
        QVERIFY(inside<QRXDaysTable>(sample.get()));
        QSet<int> days;
        for (QRXToken* token : sample->findChildren<QRXToken*>()) {
            if (token->GetDate().isValid() && !token->text().isEmpty())
                days.insert(token->text().toInt());
        }
        // Every day of one month, 28 to 31 of them.
        QVERIFY2(days.size() >= 28 && days.contains(1) && days.contains(28), qPrintable(QString::number(days.size())));
    } else if (className == QLatin1String("QRXToken")) {
        QList<QRXToken*> tokens = sample->findChildren<QRXToken*>();
        if (QRXToken* self = qobject_cast<QRXToken*>(sample.get()))
            tokens.prepend(self);
        QVERIFY(tokens.size() >= 7);
        int chosen = 0;
        for (int i = 0; i < tokens.size(); ++i) {
            QVERIFY(tokens.at(i)->GetDate().isValid());
            QCOMPARE(tokens.at(i)->text(), QString::number(tokens.at(i)->GetDate().day()));
            if (i > 0)
                QCOMPARE(tokens.at(i - 1)->GetDate().addDays(1), tokens.at(i)->GetDate());
            chosen += tokens.at(i)->IsSelected();
        }
        QCOMPARE(chosen, 1);
    } else {
        // A row without its own checks would pass having checked nothing.
        QFAIL(qPrintable(QStringLiteral("no checks for the %1 sample").arg(className)));
    }
}

QTEST_MAIN(TestGallery)
#include "tst_gallery.moc"
