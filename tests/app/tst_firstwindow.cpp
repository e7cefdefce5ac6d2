// The first window TavroDiag shows, as a start builds it: what it loads and
// what it shows. The image-format plugins are checked before any other case
// reads an image, so this case must stay the first.
#include "credentialstore.h"
#include "cudisksearch.h"
#include "mainwindow.h"
#include "tavroresources.h"

#include "machineskip.h"
#include "mappedfiles.h"
#include "memorycredentialbackend.h"
#include "tempinstallroot.h"

#include <QBuffer>
#include <QDir>
#include <QImageReader>
#include <QResource>
#include <QtEndian>
#include <QFile>
#include <QIcon>
#include <QLibraryInfo>
#include <QtTest>

namespace {

// A bitmap as Qt writes one: 24 bits a pixel, rows bottom-up, padded to
// four bytes; every pixel different.
QByteArray qtBitmap(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 37 + y, y * 91 + x * 3, (x ^ y) * 13));
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(2835);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return buffer.data();
}

QByteArray withField(QByteArray file, int offset, qint32 value)
{
    qToLittleEndian<qint32>(value, file.data() + offset);
    return file;
}

QByteArray withShort(QByteArray file, int offset, quint16 value)
{
    qToLittleEndian<quint16>(value, file.data() + offset);
    return file;
}

// Qt's own bmp reader, as the program read its background before.
QImage qtReads(const QByteArray& file)
{
    QBuffer buffer;
    buffer.setData(file);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

} // namespace

class TestFirstWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void showsWithoutImagePlugins();
    void embeddedImagesAsDetected_data();
    void embeddedImagesAsDetected();
    void programIcon();
    void bitmapsAsQtReadsThem_data();
    void bitmapsAsQtReadsThem();

private:
    MemoryCredentialBackend m_keyring;
    QScopedPointer<TempInstallRoot> m_root;
};

void TestFirstWindow::initTestCase()
{
    initTavroResources();
    CredentialStore::setBackend(&m_keyring);
    m_root.reset(new TempInstallRoot);
    qputenv("TAVRO_REMOVABLE_DRIVES", "");
    theUDiskSearch.searchUDisks();
}

void TestFirstWindow::cleanupTestCase()
{
    m_root.reset();
    qunsetenv("TAVRO_REMOVABLE_DRIVES");
    CredentialStore::setBackend(nullptr);
}

// The login window reads only a bmp and a png, which Qt reads itself:
// loading the plugins to ask each about them cost every start four plugins
// and QtSvg.
void TestFirstWindow::showsWithoutImagePlugins()
{
    const QDir plugins(QLibraryInfo::location(QLibraryInfo::PluginsPath) + QStringLiteral("/imageformats"));
    if (plugins.entryList({ QStringLiteral("*.so") }, QDir::Files).isEmpty())
        TAVRO_MACHINE_SKIP(QStringLiteral("no image-format plugins in ") + plugins.path());
    const auto mappedPlugins = [] { return mappedFiles(QStringLiteral("/imageformats/")); };
    QVERIFY2(mappedPlugins().isEmpty(), qPrintable(mappedPlugins().join(' ')));

    QApplication::setWindowIcon(tavroIcon());
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QImage shown = window.grab().toImage();
    QCOMPARE(shown.size(), QSize(591, 339));
    QVERIFY(!window.windowIcon().isNull());

    QVERIFY2(mappedPlugins().isEmpty(), qPrintable(mappedPlugins().join(' ')));
}

void TestFirstWindow::embeddedImagesAsDetected_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("format");
    QTest::newRow("login background") << ":/mydata/login.bmp" << QByteArray("bmp");
    QTest::newRow("program icon") << ":/images/tavro.png" << QByteArray("png");
}

// The same pixels as Qt's detection of the format gives.
void TestFirstWindow::embeddedImagesAsDetected()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, format);
    const QImage read = embeddedImage(path, format);
    QVERIFY(!read.isNull());
    const QImage detected(path);
    QVERIFY(!detected.isNull());
    QCOMPARE(read.format(), detected.format());
    QCOMPARE(read, detected);

    // Named wrongly, it reads nothing rather than something else.
    QVERIFY(embeddedImage(path, format == "bmp" ? "png" : "bmp").isNull());
}

void TestFirstWindow::programIcon()
{
    const QIcon icon = tavroIcon();
    const QIcon fromFile(QStringLiteral(":/images/tavro.png"));
    QCOMPARE(icon.availableSizes(), fromFile.availableSizes());
    for (const QSize& size : fromFile.availableSizes())
        QCOMPARE(icon.pixmap(size).toImage(), fromFile.pixmap(size).toImage());
}

void TestFirstWindow::bitmapsAsQtReadsThem_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("readsItself"); // else it leaves the file to Qt
    const QByteArray background = QResource(QStringLiteral(":/mydata/login.bmp")).uncompressedData();
    QVERIFY(!background.isEmpty());
    QTest::newRow("login background") << background << true;
    for (int width : { 1, 2, 3, 4, 5, 17 })
        QTest::addRow("width %d", width) << qtBitmap(width, 3) << true;
    const QByteArray sample = qtBitmap(5, 4);
    QTest::newRow("gap before the pixels") << withField(sample + QByteArray(8, '\x7f'), 10, 62) << true;
    QTest::newRow("top-down rows") << withField(sample, 22, -4) << false;
    QTest::newRow("32 bits") << withShort(sample, 28, 32) << false;
    QTest::newRow("compressed") << withField(sample, 30, 1) << false;
    QTest::newRow("header of another version") << withField(sample, 14, 108) << false;
    QTest::newRow("two planes") << withShort(sample, 26, 2) << false;
    QTest::newRow("no width") << withField(sample, 18, 0) << false;
    QTest::newRow("pixels before the header's end") << withField(sample, 10, 40) << false;
    QTest::newRow("one byte short") << sample.chopped(1) << false;
    QTest::newRow("no magic") << QByteArray("XM") + sample.mid(2) << false;
    QImage indexed(4, 4, QImage::Format_Indexed8);
    indexed.setColorTable({ qRgb(1, 2, 3), qRgb(200, 100, 50) });
    indexed.fill(1);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    indexed.save(&buffer, "BMP");
    QTest::newRow("8 bits") << buffer.data() << false;
}

// The program reads the login background's layout itself: exactly the
// pixels, format and resolution Qt's reader gives, and any other file it
// leaves to Qt's reader.
void TestFirstWindow::bitmapsAsQtReadsThem()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, readsItself);
    const QImage own = decodeBmp24(file);
    QCOMPARE(!own.isNull(), readsItself);
    if (!readsItself)
        return;
    const QImage qt = qtReads(file);
    QVERIFY(!qt.isNull());
    QCOMPARE(own.format(), qt.format());
    QCOMPARE(own.size(), qt.size());
    QCOMPARE(own, qt);
    QCOMPARE(own.dotsPerMeterX(), qt.dotsPerMeterX());
    QCOMPARE(own.dotsPerMeterY(), qt.dotsPerMeterY());
}

QTEST_MAIN(TestFirstWindow)
#include "tst_firstwindow.moc"
