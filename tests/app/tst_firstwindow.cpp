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

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QLibraryInfo>
#include <QtTest>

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

QTEST_MAIN(TestFirstWindow)
#include "tst_firstwindow.moc"
