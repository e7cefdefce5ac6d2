#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

// The gallery program: it shows every exported library widget and saves a
// picture of itself offscreen.
class TestGallery : public QObject
{
    Q_OBJECT
private slots:
    void listsEveryExportedWidget();
    void savesAPicture();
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

void TestGallery::savesAPicture()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("gallery.png"));
    QProcess gallery;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    gallery.setProcessEnvironment(env);
    gallery.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    gallery.start(QStringLiteral(GALLERY_BIN), { QStringLiteral("--grab"), file });
    QVERIFY(gallery.waitForFinished(60000));
    QCOMPARE(gallery.exitStatus(), QProcess::NormalExit);
    QCOMPARE(gallery.exitCode(), 0);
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

QTEST_MAIN(TestGallery)
#include "tst_gallery.moc"
