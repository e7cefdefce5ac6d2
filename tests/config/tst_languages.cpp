/*
 * Tests of the user-interface language handling. Each test pins the system language with
 * SystemLanguage::setOverride, writes a locale code into a temporary settings store (or removes
 * it, or makes the store unreachable) and points the global root path at a folder of copied
 * translation files. It then checks what QRXGlobalConfig reports and which translators
 * LoadLanguage leaves installed. Every fixture .qm is a copy of the library's English file, so a
 * text reading "OK" proves a translator was installed, and the source text proves none was.
 * cleanup undoes all of this shared state after every row.
 */
#include "qrxconfig.h"
#include "qrxglobalconfig.h"
#include "qrxsettings.h"
#include "systemlanguage.h"

#include "logcapture.h"
#include "tempinstallroot.h"
#include "translators.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

// The user-interface language: the stored locale code and what the
// language table makes of it, the translation files' names, and which
// translators LoadLanguage installs.
class TestLanguages : public QObject
{
    Q_OBJECT
private slots:
    // Runs after each data row as well as each test function, so every row starts with no
    // translators, no language override and the default root path.
    void cleanup();

    void localeCodes_data();
    void localeCodes();
    void localeFilePath_data();
    void localeFilePath();
    void loadLanguage_data();
    void loadLanguage();
    void loadLanguageReplacesTheSet();
    void loadLanguageWithApplicationAdds();
    void changeLocale();
};

namespace {

// Absolute path into the build tree, built by joining the TAVRO_BINARY_DIR macro's text with the
// rest of the literal; every fixture file in this file is a copy of it.
const QString EnglishQm = QStringLiteral(TAVRO_BINARY_DIR "/bin/langs/orbel_en.qm");

// Stores the locale code ("-": no row; "!": the store cannot be opened).
void storeLocale(TempInstallRoot& root, const QString& locale)
{
    // ORBEL_ROOT is pointed at a "missing" path under the temporary root, which this helper never
    // creates, and it returns before any store is opened or written.
    if (locale == "!") {
        qputenv("ORBEL_ROOT", QFile::encodeName(root.filePath("missing")));
        return;
    }
    QRXSettings store;
    QVERIFY(store.OpenSettingFile());
    // For "-" the store is opened first, and then the OrbelLanguage row is deleted over a second,
    // separately named SQLite connection to settings.dat. The table is then left without that row.
    if (locale != "-") {
        QVERIFY(store.SetOrbelLanguage(locale));
    } else {
        // The connection name "raw" keeps this handle apart from any connection the settings class
        // holds. The handle goes out of scope at the end of the block, before removeDatabase runs,
        // which Qt needs so that it does not warn about a connection still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "raw");
        db.setDatabaseName(root.filePath("settings.dat"));
        QVERIFY(db.open());
        QSqlQuery(db).exec("DELETE FROM setting_table WHERE item='OrbelLanguage'");
        db.close();
    }
    QSqlDatabase::removeDatabase("raw");
}

// Installed translators, by file name, in installation order.
QStringList installedFiles()
{
    // Only file names are kept, so the expectations do not depend on the temporary folder's path.
    QStringList names;
    for (QTranslator* t : QRXConfig::Instance()->GetTranslatorList())
        names.append(QFileInfo(t->filePath()).fileName());
    return names;
}

} // namespace

void TestLanguages::cleanup()
{
    // Translators are unloaded before the operation and module text maps are rebuilt, so the
    // rebuilt maps hold untranslated texts rather than those of the last row's translators.
    unloadTranslators();
    SystemLanguage::setOverride(0);
    SetGlobalRootPath(QString());
    QRXGlobalConfig::RetranslateOperationTextMap();
    QRXConfig::Instance()->LoadModuleTextMap();
}

// stored is what GetLocale should return and code is the short code from the language table. The
// two Windows columns are empty whenever the stored text matches no table entry.
void TestLanguages::localeCodes_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("langId");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("windowsLocale");
    QTest::addColumn<QString>("windowsLocaleName");

    // The stored code decides here; the English system language does not turn zh_CN into "en".
    QTest::newRow("zh_CN") << "zh_CN" << 0x0409 << "zh_CN" << "cn" << "Chinese_China" << "zh-CN";
    QTest::newRow("zh_TW") << "zh_TW" << 0x0409 << "zh_TW" << "hk" << "Chinese_Taiwan" << "zh-TW";
    QTest::newRow("ja") << "ja" << 0x0409 << "ja" << "jp" << "Japanese_Japan" << "ja-JP";
    // "EN" matches no table entry exactly, so the short code follows the pinned system language.
    // On 0x0409 that gives "en", and in the next row the same text on 0x0804 gives "cn".
    QTest::newRow("EN on an English system") << "EN" << 0x0409 << "EN" << "en" << "" << "";
    QTest::newRow("EN on a Chinese system") << "EN" << 0x0804 << "EN" << "cn" << "" << "";
    // With no row, GetLocale returns an empty string and the short code again comes from the
    // system language.
    QTest::newRow("no row") << "-" << 0x0409 << "" << "en" << "" << "";
    // When the store cannot be opened, zh_CN is reported even though the system is English.
    QTest::newRow("store cannot be opened") << "!" << 0x0409 << "zh_CN" << "cn" << "Chinese_China" << "zh-CN";
}

void TestLanguages::localeCodes()
{
    QFETCH(QString, locale);
    QFETCH(int, langId);
    QFETCH(QString, stored);
    QFETCH(QString, code);
    QFETCH(QString, windowsLocale);
    QFETCH(QString, windowsLocaleName);
    // The override is set before anything is read, so every getter below sees the pinned system
    // language.
    SystemLanguage::setOverride(quint16(langId));

    TempInstallRoot root;
    storeLocale(root, locale);
    // Started after the fixture is written, so it holds only the messages that the getters
    // themselves emit.
    LogCapture log;
    QCOMPARE(QRXGlobalConfig::GetLocale(), stored);
    QCOMPARE(QRXGlobalConfig::GetLocaleCode(), code);
    QCOMPARE(QRXGlobalConfig::GetWindowsLocale(), windowsLocale);
    QCOMPARE(QRXGlobalConfig::GetWindowsLocaleName(), windowsLocaleName);
    QCOMPARE(QRXGlobalConfig::GetLocaleEx(), QLocale(stored));
}

// The expected path is root + "\langs\" + name + "_" + code + ".qm", with forward slashes turned
// into backslashes. For example, "/opt/suite/" with "orbel" and "en" gives
// "\opt\suite\langs\orbel_en.qm" with a single separator. An empty path means the code was
// refused.
void TestLanguages::localeFilePath_data()
{
    QTest::addColumn<QString>("rootPath");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("path");

    QTest::newRow("toolkit") << "D:/suite" << "zh_CN" << "qt" << "D:\\suite\\langs\\qt_zh_CN.qm";
    QTest::newRow("library, trailing separator") << "/opt/suite/" << "en" << "orbel" << "\\opt\\suite\\langs\\orbel_en.qm";
    // With no stored row the code is empty, which leaves a bare "qt_.qm".
    QTest::newRow("no row") << "D:/suite" << "-" << "qt" << "D:\\suite\\langs\\qt_.qm";
    // Dots alone are not refused; only the separators, the drive colon and control characters
    // below are.
    QTest::newRow("dots inside a name stay") << "D:/suite" << "x..y" << "qt" << "D:\\suite\\langs\\qt_x..y.qm";
    QTest::newRow("slash refused") << "D:/suite" << "../../x" << "orbel" << "";
    QTest::newRow("backslash refused") << "D:/suite" << "..\\x" << "orbel" << "";
    QTest::newRow("drive refused") << "D:/suite" << "C:" << "orbel" << "";
    QTest::newRow("control character refused") << "D:/suite" << "de\n" << "orbel" << "";
}

void TestLanguages::localeFilePath()
{
    QFETCH(QString, rootPath);
    QFETCH(QString, locale);
    QFETCH(QString, name);
    QFETCH(QString, path);

    TempInstallRoot root;
    storeLocale(root, locale);
    SetGlobalRootPath(rootPath);
    LogCapture log;
    QCOMPARE(QRXGlobalConfig::LocaleFilePath(name), path);
    // A refused code logs exactly one message, and an accepted one logs none.
    QCOMPARE(log.messages().size(), path.isEmpty() ? 1 : 0);
}

// files are relative to the library folder, and names ending in '/' become folders instead of
// copies. loaded is the expected installedFiles order, and okText is the translated "operation_ok"
// text after loading. The unnumbered "no row" row shows that an empty code on a Chinese system
// still installs the toolkit file "qt_.qm".
void TestLanguages::loadLanguage_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("langId");
    QTest::addColumn<QStringList>("files"); // in the library's folder; "dir/" makes a folder
    QTest::addColumn<QStringList>("loaded");
    QTest::addColumn<QString>("okText");

    // For English the toolkit file is ignored even when it exists; only the library's orbel file
    // is installed.
    QTest::newRow("en: no toolkit file") << "en" << 0x0409 << QStringList{ "langs/orbel_en.qm", "langs/qt_en.qm" }
                                         << QStringList{ "orbel_en.qm" } << "OK";
    QTest::newRow("EN skips the toolkit too") << "EN" << 0x0409
                                              << QStringList{ "langs/orbel_en.qm", "langs/qt_EN.qm" }
                                              << QStringList{ "orbel_en.qm" } << "OK";
    // "EN" resolves to "cn" on this system (see localeCodes), so it counts as the source language.
    // Nothing is installed even though orbel_en.qm exists, and the source text stays.
    QTest::newRow("EN on a Chinese system: no fallback") << "EN" << 0x0804 << QStringList{ "langs/orbel_en.qm" }
                                                         << QStringList() << "确定";
    QTest::newRow("zh_CN on a Chinese system: no fallback") << "zh_CN" << 0x0804
                                                            << QStringList{ "langs/orbel_en.qm" } << QStringList()
                                                            << "确定";
    // There is no orbel_ja.qm, so the English library file is installed instead.
    QTest::newRow("ja falls back to English") << "ja" << 0x0409 << QStringList{ "langs/orbel_en.qm" }
                                              << QStringList{ "orbel_en.qm" } << "OK";
    // Toolkit first, then library; the English file is present but not loaded because a German one
    // exists.
    QTest::newRow("de: toolkit and library") << "de" << 0x0409
                                             << QStringList{ "langs/qt_de.qm", "langs/orbel_de.qm", "langs/orbel_en.qm" }
                                             << QStringList{ "qt_de.qm", "orbel_de.qm" } << "OK";
    // Every fixture file is a copy of the library's English one.
    QTest::newRow("no row: toolkit file without a code") << "-" << 0x0804 << QStringList{ "langs/qt_.qm" }
                                                         << QStringList{ "qt_.qm" } << "OK";
    // The folders orbel_x and qt_x exist so that a joined path such as
    // langs/orbel_x/../../outside.qm could really resolve to outside.qm in the library folder. The
    // row expects only the English fallback, so that file must not be loaded.
    QTest::newRow("a code that leaves the folder")
        << "x/../../outside" << 0x0409
        << QStringList{ "langs/orbel_en.qm", "langs/orbel_x/", "langs/qt_x/", "outside.qm" }
        << QStringList{ "orbel_en.qm" } << "OK";
}

void TestLanguages::loadLanguage()
{
    QFETCH(QString, locale);
    QFETCH(int, langId);
    QFETCH(QStringList, files);
    QFETCH(QStringList, loaded);
    QFETCH(QString, okText);
    SystemLanguage::setOverride(quint16(langId));

    TempInstallRoot root;
    storeLocale(root, locale);
    QTemporaryDir library;
    QDir(library.path()).mkpath("langs");
    for (const QString& file : files) {
        if (file.endsWith('/'))
            QVERIFY(QDir(library.path()).mkpath(file));
        else
            QVERIFY(QFile::copy(EnglishQm, library.filePath(file)));
    }
    // Set only after the files exist, because LoadLanguage looks for them under this root.
    SetGlobalRootPath(library.path());

    LogCapture log;
    QRXGlobalConfig::LoadLanguage();
    QCOMPARE(installedFiles(), loaded);
    // The translated "OK" shows the English file is active, and "确定" shows the source texts are
    // still in place.
    QCOMPARE(QRXGlobalConfig::GetOperationText("operation_ok"), okText);
    // Module texts are checked too, so LoadLanguage must also have rebuilt the module text map in
    // the same language.
    if (!okText.isEmpty())
        QCOMPARE(QRXGlobalConfig::GetModuleText("update"), okText == "OK" ? QString("Update centre")
                                                                            : QString("升级中心"));
}

// A second LoadLanguage must delete the previous translators and install a fresh set in the same
// order. A later switch to the source language must leave nothing installed and restore the source
// texts.
void TestLanguages::loadLanguageReplacesTheSet()
{
    SystemLanguage::setOverride(0x0804);
    TempInstallRoot root;
    storeLocale(root, "de");
    QTemporaryDir library;
    QDir(library.path()).mkpath("langs");
    QVERIFY(QFile::copy(EnglishQm, library.filePath("langs/qt_de.qm")));
    QVERIFY(QFile::copy(EnglishQm, library.filePath("langs/orbel_de.qm")));
    SetGlobalRootPath(library.path());

    QRXGlobalConfig::LoadLanguage();
    // QPointer becomes null when its QTranslator is deleted, so the check after the reload proves
    // the old objects were destroyed, not just removed from the list.
    QList<QPointer<QTranslator>> first;
    for (QTranslator* t : QRXConfig::Instance()->GetTranslatorList())
        first.append(QPointer<QTranslator>(t));
    QCOMPARE(first.size(), 2);
    QCOMPARE(QRXGlobalConfig::GetOperationText("operation_ok"), QString("OK"));

    QRXGlobalConfig::LoadLanguage();
    QCOMPARE(installedFiles(), (QStringList{ "qt_de.qm", "orbel_de.qm" }));
    for (const auto& t : first)
        QVERIFY(t.isNull());

    // Back to the source language: nothing installed, the source texts again.
    storeLocale(root, "zh_CN");
    QRXGlobalConfig::LoadLanguage();
    QVERIFY(installedFiles().isEmpty());
    QCOMPARE(QRXGlobalConfig::GetOperationText("operation_ok"), QString("确定"));
}

// The overload taking the application appends to the list instead of replacing it, so two calls
// leave the same file listed twice.
void TestLanguages::loadLanguageWithApplicationAdds()
{
    SystemLanguage::setOverride(0x0409);
    TempInstallRoot root;
    storeLocale(root, "en");
    QTemporaryDir library;
    QDir(library.path()).mkpath("langs");
    QVERIFY(QFile::copy(EnglishQm, library.filePath("langs/orbel_en.qm")));
    SetGlobalRootPath(library.path());

    // QTEST_MAIN creates a QApplication when the widgets module is linked, so this cast finds the
    // running instance.
    QApplication* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    QRXGlobalConfig::LoadLanguage(*application);
    QRXGlobalConfig::LoadLanguage(*application);
    QCOMPARE(installedFiles(), (QStringList{ "orbel_en.qm", "orbel_en.qm" }));
}

// ChangeLocale stores the new code at once but does not touch the installed translators. It
// returns false once the store is unreachable.
void TestLanguages::changeLocale()
{
    SystemLanguage::setOverride(0x0409);
    TempInstallRoot root;
    storeLocale(root, "en");
    QTemporaryDir library;
    QDir(library.path()).mkpath("langs");
    QVERIFY(QFile::copy(EnglishQm, library.filePath("langs/orbel_en.qm")));
    SetGlobalRootPath(library.path());
    QRXGlobalConfig::LoadLanguage();

    QString unused = "kept";
    QVERIFY(QRXGlobalConfig::ChangeLocale("de", unused));
    // On success the second argument is left as the caller passed it.
    QCOMPARE(unused, QString("kept"));
    QCOMPARE(QRXGlobalConfig::GetLocale(), QString("de"));
    QCOMPARE(QRXGlobalConfig::GetLocaleCode(), QString("de"));
    // The translators stay until the language is loaded again.
    QCOMPARE(installedFiles(), QStringList{ "orbel_en.qm" });

    // The same redirect that storeLocale uses for "!", so the store cannot be opened for the
    // second change.
    qputenv("ORBEL_ROOT", QFile::encodeName(root.filePath("missing")));
    LogCapture log;
    QVERIFY(!QRXGlobalConfig::ChangeLocale("fr", unused));
}

QTEST_MAIN(TestLanguages)
#include "tst_languages.moc"
