// The road from the login to installed packages: the main window signs in
// against the stand-in with its sample catalogue, the list page offers the
// packages, the user ticks them all and upgrades; the download dialog
// downloads, deciphers and unpacks them onto the demo USB disk and records
// them, and the refresh afterwards finds every one installed.
#include "cdownload.h"
#include "clogin.h"
#include "credentialstore.h"
#include "csoftlist.h"
#include "cudisksearch.h"
#include "currentvalues.h"
#include "cusersettings.h"
#include "fixedtext.h"
#include "installerlauncher.h"
#include "mainwindow.h"
#include "qrxlineedit.h"
#include "qrxlistview.h"
#include "qrxsettings.h"
#include "tavroresources.h"

#include "fakeinstallerbackend.h"
#include "memorycredentialbackend.h"
#include "standinprocess.h"
#include "tempinstallroot.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSignalSpy>
#include <QTableView>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>


class TestDownloadRoad : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void loginToInstalledPackages();

private:
    StandinProcess m_standin;
    MemoryCredentialBackend m_keyring;
    FakeInstallerBackend m_installer;
    QTemporaryDir m_usb;
};

void TestDownloadRoad::initTestCase()
{
    initTavroResources();
    CredentialStore::setBackend(&m_keyring);
    InstallerLauncher::setBackend(&m_installer);
    // The stand-in enciphers with the key the program ships.
    QVERIFY2(m_standin.start(StandinProcess::demoDataPath(), { "--config", QCoreApplication::applicationDirPath() + "/cfg/config.ini" }),
             qPrintable(m_standin.errorString()));
    QVERIFY(m_usb.isValid());
}

void TestDownloadRoad::cleanupTestCase()
{
    CredentialStore::setBackend(nullptr);
    InstallerLauncher::setBackend(nullptr);
    qunsetenv("TAVRO_REMOVABLE_DRIVES");
}

void TestDownloadRoad::loginToInstalledPackages()
{
    TempInstallRoot root;
    {
        QRXSettings s;
        QVERIFY(s.OpenSettingFile());
        QVERIFY(s.SetCustomValue("OrbelUserCenterSite", m_standin.baseUrl()));
        QVERIFY(s.SetCustomValue("OrbelProductSite", m_standin.baseUrl()));
        QVERIFY(s.SetCustomValue("OrbelDownloadSite", QStringLiteral("127.0.0.1:%1").arg(m_standin.port())));
    }
    qputenv("TAVRO_REMOVABLE_DRIVES", QFile::encodeName(m_usb.path()));
    theUDiskSearch.searchUDisks();

    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    CLogin* page = window.loginPage();
    page->findChild<QComboBox*>("comboBox")->setCurrentText("MekorIII"); // one device: no pick list
    QTest::keyClicks(page->findChild<QRXLineEdit*>("qrxlineedit_username"), "demo");
    QTest::keyClicks(page->findChild<QRXLineEdit*>("qrxlineedit_password"), "demo1234");
    QTest::mouseClick(page->findChild<QPushButton*>("pushButton_ok"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(window.softList() != nullptr, 60000);
    QCOMPARE(currentSerialNo, QString("981190000401"));
    QCOMPARE(currentProductType, 4);

    // The first refresh fills the page; the user ticks every upgradable row
    // and starts the upgrade.
    CSoftList* list = window.softList();
    QSignalSpy refreshed(list, &CSoftList::statusBarSignals);
    QTRY_VERIFY_WITH_TIMEOUT(refreshed.count() >= 1, 60000);
    const int offered = refreshed.last().at(0).toInt();
    QVERIFY(offered >= 2);
    for (QCheckBox* box : list->findChild<QTableView*>("qrxtableview_alllist")->findChildren<QCheckBox*>())
        box->setChecked(true);

    // The dialog runs modally: answer its end message, then close it.
    QStringList seen;
    QTimer poll;
    poll.setInterval(20);
    connect(&poll, &QTimer::timeout, [&seen] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            seen << box->text();
            box->button(QMessageBox::Ok)->click();
        } else if (auto* dialog = qobject_cast<CDownload*>(modal)) {
            if (seen.isEmpty())
                seen << QStringLiteral("dialog");
            else if (seen.size() > 1)
                dialog->reject();
        }
    });
    poll.start();
    // Never hang, but never cut short a slow run either: the downloads take
    // a minute and more on a loaded machine.
    QTimer::singleShot(240000, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    QMetaObject::invokeMethod(list, "downloadLatest");
    QCOMPARE(seen, (QStringList{ "dialog", QString::fromUtf8("下载安装完毕！") }));
    QCOMPARE(list->downloadList.size(), offered);

    // Installed onto the USB disk where the next refresh looks, and recorded.
    QVERIFY(QFile::exists(m_usb.path() + "/HUX/Vehicles/MKBMW/V10.20/INI_EN"));
    QVERIFY(QFile::exists(m_usb.path() + "/Diagnostic/Configure/Download/DOWNLOAD.ini"));
    QFile setup(root.path() + "/Update/Setup.xml");
    QVERIFY(setup.open(QIODevice::ReadOnly));
    const QByteArray recorded = setup.readAll();
    QVERIFY(recorded.contains("<softName>BMW</softName>"));
    QVERIFY(recorded.contains("<installVersion>V3.12</installVersion>"));
    QVERIFY(!QFile::exists(root.path() + "/Update/WaitSetup.xml"));
    QCOMPARE(m_installer.starts().size(), 0);
    // Every request carried the account's cc and a sign the stand-in accepted.
    int downloads = 0;
    for (const QJsonValue& v : m_standin.requestLog()) {
        const QJsonObject e = v.toObject();
        if (e.value("kind").toString() != "download")
            continue;
        ++downloads;
        QCOMPARE(e.value("cc").toString(), QString("100200300"));
        QCOMPARE(e.value("outcome").toString(), QString("ok"));
    }
    QCOMPARE(downloads, offered);

    // The refresh after the dialog finds everything installed.
    QTRY_VERIFY_WITH_TIMEOUT(refreshed.count() >= 2, 60000);
    QCOMPARE(refreshed.last().at(0).toInt(), 0);
    QStringList installed;
    for (const SoftItem& item : list->updatedList)
        installed << FixedText::text(item.softName) + ' ' + FixedText::text(item.installedVersion);
    QVERIFY2(installed.contains("BMW V10.20"), qPrintable(installed.join(", ")));
    QVERIFY2(installed.contains("Diagnostic program V3.12"), qPrintable(installed.join(", ")));
    poll.stop();
}

QTEST_MAIN(TestDownloadRoad)
#include "tst_downloadroad.moc"
