/*
 * Tests QRXSettings, a store kept in the SQLite table setting_table inside settings.dat under a
 * temporary install root, and how the configuration's use-site entries seed and reset it.
 * SystemLanguage::setOverride fakes the system language for each row, and cleanup sets it back to
 * 0 after every test function. SiteConfig swaps in a configuration with chosen use-sites for as
 * long as it lives. Tests that make the configuration unreadable detach the embedded resource and
 * must reattach it and reload before the next step. Raw reads of the table use a separate
 * connection named "raw", added and removed on each call.
 */
#include "qrxconfig.h"
#include "qrxglobalconfig.h"
#include "qrxsettings.h"
#include "systemlanguage.h"

#include "logcapture.h"
#include "tempinstallroot.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

using Rows = QList<QPair<QString, QString>>;
// Registers the row list with the meta-type system so it can serve as a QTest data column.
Q_DECLARE_METATYPE(Rows)

// The settings store's content and typed face: the default rows of a new
// table from the configuration's use-sites, their reset, the accessors and
// their fallbacks, site splitting and the INI readers.
class TestSettingsDefaults : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();

    void freshStoreRows_data();
    void freshStoreRows();
    void rowsFromConfiguration_data();
    void rowsFromConfiguration();
    void failedConfigurationSeedsNothing();

    void fallbacks_data();
    void fallbacks();
    void settersNeedTheStore();
    void typedRoundTrip();
    void wifiLevel_data();
    void wifiLevel();

    void reset_data();
    void reset();

    void separateWebSite_data();
    void separateWebSite();
    void encoding_data();
    void encoding();
    void iniReaders_data();
    void iniReaders();
};

namespace {

const char* const EmbeddedHost = "www.tavrodiag.example";

// All rows of the table in insertion order, read past QRXSettings.
Rows tableRows(const QString& file)
{
    // An empty list is returned when the file cannot be opened.
    Rows rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "raw");
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery q(db);
            // For a table that never loses rows, rowid order is insertion order, which the exact
            // comparisons depend on.
            q.exec("SELECT item, dataValue FROM setting_table ORDER BY rowid");
            while (q.next())
                rows.append({ q.value(0).toString(), q.value(1).toString() });
        }
    }
    QSqlDatabase::removeDatabase("raw");
    return rows;
}

bool hasTable(const QString& file)
{
    // Any failure, whether opening, querying or finding no row, reports false.
    bool found = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "raw");
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery q(db);
            found = q.exec("SELECT COUNT(*) FROM sqlite_master WHERE name='setting_table'") && q.next()
                    && q.value(0).toInt() > 0;
        }
    }
    QSqlDatabase::removeDatabase("raw");
    return found;
}

Rows embeddedRows(const QString& language)
{
    // The 14 rows a new table gets from the embedded configuration, in insertion order; only the
    // language row depends on the system language.
    return { { "OrbelLanguage", language },
             { "OrbelSite", EmbeddedHost },
             { "OrbelAutoDataSite", "autodata.tavrodiag.example" },
             { "OrbelForumSite", "forum.tavrodiag.example" },
             { "OrbelImageSite", "image.tavrodiag.example" },
             { "OrbelvelmoSite", "velmo.tavrodiag.example" },
             { "OrbelvelmoShopSite", EmbeddedHost },
             { "OrbelvelmoMaintainSite", "velmobbs.tavrodiag.example" },
             { "OrbelProductSite", EmbeddedHost },
             { "OrbelDownloadSite", EmbeddedHost },
             { "OrbelUserCenterSite", "usercenter.tavrodiag.example" },
             { "OrbelIMSite", "im.tavrodiag.example:2488" },
             { "OrbelIMAttachmentSite", "imfile.tavrodiag.example:8081" },
             { "OrbelHotkey", "diagnostic" } };
}

// A configuration on disk holding only these use-site entries
// ("name|locale|value" each); loaded until the object goes.
class SiteConfig
{
public:
    // Turns each "name|locale|value" entry into an orbelUseSite element, with missing fields left
    // empty through value(). It writes rxsetting.xml, points the global path at the directory and
    // reloads.
    explicit SiteConfig(const QStringList& entries)
    {
        QFile file(m_dir.filePath("rxsetting.xml"));
        file.open(QIODevice::WriteOnly);
        QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rxsetting>\n<orbelUseSites>\n";
        for (const QString& entry : entries) {
            const QStringList f = entry.split('|');
            xml += QStringLiteral("<orbelUseSite name=\"%1\" locale=\"%2\" value=\"%3\" description=\"\"/>\n")
                       .arg(f.value(0), f.value(1), f.value(2)).toUtf8();
        }
        xml += "</orbelUseSites>\n</rxsetting>\n";
        file.write(xml);
        file.close();
        SetGlobalConfigPath(m_dir.path());
        QRXGlobalConfig::ReloadData();
    }
    // Restores the default path and reloads, so later tests see the embedded configuration again.
    ~SiteConfig()
    {
        SetGlobalConfigPath(QString());
        QRXGlobalConfig::ReloadData();
    }

private:
    QTemporaryDir m_dir;
};

QStringList twoOfEach()
{
    // Two platform sites for each of zh_TW and zh_CN, interleaved, plus two product sites under
    // different locales and a name the store does not know. Seeding picks cn-last and
    // product-last, while the unopened-store fallbacks pick tw-first and product-first.
    return { "OrbelSite|zh_TW|tw-first.example", "OrbelSite|zh_CN|cn-first.example",
             "OrbelSite|zh_CN|cn-last.example", "OrbelSite|zh_TW|tw-last.example",
             "OrbelProductSite|zh_CN|product-first.example:81", "OrbelProductSite|en|product-last.example:82",
             "OrbelUnknownSite|zh_CN|ignored.example" };
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

void TestSettingsDefaults::cleanup()
{
    // Runs after every test function and sets the override back to 0.
    SystemLanguage::setOverride(0);
}

void TestSettingsDefaults::freshStoreRows_data()
{
    QTest::addColumn<int>("langId");
    QTest::addColumn<Rows>("rows");

    QTest::newRow("Simplified-Chinese system") << 0x0804 << embeddedRows("zh_CN");
    QTest::newRow("English system") << 0x0409 << embeddedRows("en");
    // Traditional Chinese gets "en", the same as English; only 0x0804 gets zh_CN.
    QTest::newRow("Traditional-Chinese system") << 0x0404 << embeddedRows("en");
}

void TestSettingsDefaults::freshStoreRows()
{
    QFETCH(int, langId);
    QFETCH(Rows, rows);
    SystemLanguage::setOverride(quint16(langId));

    // The store's settings.dat is created under this root.
    TempInstallRoot root;
    QRXSettings store;
    QVERIFY(store.OpenSettingFile());
    QCOMPARE(tableRows(root.filePath("settings.dat")), rows);
    // Nothing else appears until somebody writes it.
    QVERIFY(!store.GetCustomValue("WiFiRssi").isValid());
}

// Whatever the configuration holds, a new table gets 14 rows, and rows without an entry are stored
// empty.
void TestSettingsDefaults::rowsFromConfiguration_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("site");
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("forum");

    // Without a zh_CN platform site, the site is stored empty. The forum entry is taken even under
    // "ja", so only the platform site is filtered by locale.
    QTest::newRow("no zh_CN platform site") << QStringList{ "OrbelSite|zh_TW|tw.example", "OrbelForumSite|ja|f.example" }
                                            << "" << "" << "f.example";
    QTest::newRow("the last of two wins") << twoOfEach() << "cn-last.example" << "product-last.example:82" << "";
    QTest::newRow("no entries") << QStringList() << "" << "" << "";
}

void TestSettingsDefaults::rowsFromConfiguration()
{
    QFETCH(QStringList, entries);
    QFETCH(QString, site);
    QFETCH(QString, product);
    QFETCH(QString, forum);

    SiteConfig config(entries);
    TempInstallRoot root;
    QRXSettings store;
    QVERIFY(store.OpenSettingFile());
    const Rows rows = tableRows(root.filePath("settings.dat"));
    QCOMPARE(rows.size(), 14);
    QCOMPARE(store.GetOrbelSite(), site);
    QCOMPARE(store.GetOrbelProductSite(), product);
    QCOMPARE(store.GetOrbelForumSite(), forum);
    QVERIFY(!store.GetCustomValue("OrbelUnknownSite").isValid());
}

// With both the on-disk and the embedded configuration unreadable, opening fails and creates no
// table. Once the configuration is back, a new store seeds the 14 rows. A reset without a
// configuration fails and leaves the stored sites as they were.
void TestSettingsDefaults::failedConfigurationSeedsNothing()
{
    TempInstallRoot root;
    const QString file = root.filePath("settings.dat");
    QTemporaryDir missing;
    {
        // Neither the copy on disk nor the embedded document can be read.
        LogCapture log;
        // Detaching the compiled-in resource and pointing the path at a missing directory leaves
        // nothing to load.
        Q_CLEANUP_RESOURCE(rxwidgets);
        SetGlobalConfigPath(missing.filePath("nowhere"));
        QRXGlobalConfig::ReloadData();
        QVERIFY(!QRXConfig::Instance()->IsLoaded());

        QRXSettings store;
        QVERIFY(!store.OpenSettingFile());
        QVERIFY(!hasTable(file));
        QVERIFY(log.contains("在settings.dat中创建表单失败"));
        QCOMPARE(store.GetOrbelProductSite(), QString()); // the (empty) fallback

        // Reattach and reload before leaving the block, or every later test would run without a
        // configuration.
        Q_INIT_RESOURCE(rxwidgets);
        SetGlobalConfigPath(QString());
        QRXGlobalConfig::ReloadData();
    }
    // The next opening, with the configuration back, seeds the real rows.
    QRXSettings store;
    // This is a second object opening the same file; the first one inside the block never created
    // the table.
    QVERIFY(store.OpenSettingFile());
    QCOMPARE(store.GetOrbelProductSite(), QString(EmbeddedHost));
    QCOMPARE(tableRows(file).size(), 14);

    // A reset without a configuration keeps the stored sites.
    QVERIFY(store.SetOrbelForumSite("mine.example"));
    Q_CLEANUP_RESOURCE(rxwidgets);
    SetGlobalConfigPath(missing.filePath("nowhere"));
    QRXGlobalConfig::ReloadData();
    {
        LogCapture log;
        QVERIFY(!store.ResetDefaultSettingsData());
    }
    Q_INIT_RESOURCE(rxwidgets);
    SetGlobalConfigPath(QString());
    QRXGlobalConfig::ReloadData();
    QCOMPARE(store.GetOrbelForumSite(), QString("mine.example"));
    QCOMPARE(store.GetOrbelProductSite(), QString(EmbeddedHost));
}

// The store cannot open here, so each getter falls back to the configuration. The language falls
// back to zh_CN even on an English system, unlike the seeded row.
void TestSettingsDefaults::fallbacks_data()
{
    QTest::addColumn<bool>("custom"); // the two-of-each configuration
    QTest::addColumn<int>("langId");
    QTest::addColumn<QString>("getter");
    QTest::addColumn<QString>("expected");

    QTest::newRow("language, Chinese system") << false << 0x0804 << "GetOrbelLanguage" << "zh_CN";
    QTest::newRow("language, English system") << false << 0x0409 << "GetOrbelLanguage" << "zh_CN";
    QTest::newRow("hotkey") << false << 0x0409 << "GetOrbelHotkey" << "diagnostic";
    QTest::newRow("platform site: the zh_TW entry") << false << 0x0409 << "GetOrbelSite" << EmbeddedHost;
    QTest::newRow("IM attachment site") << false << 0x0409 << "GetOrbelIMAttachmentSite"
                                        << "imfile.tavrodiag.example:8081";
    QTest::newRow("image site") << false << 0x0409 << "GetOrbelImgSite" << "image.tavrodiag.example";
    QTest::newRow("platform site: first outside zh_CN") << true << 0x0409 << "GetOrbelSite" << "tw-first.example";
    QTest::newRow("product site: the first") << true << 0x0409 << "GetOrbelProductSite"
                                             << "product-first.example:81";
    QTest::newRow("no entry") << true << 0x0409 << "GetOrbelUserCenterSite" << "";
}

void TestSettingsDefaults::fallbacks()
{
    QFETCH(bool, custom);
    QFETCH(int, langId);
    QFETCH(QString, getter);
    QFETCH(QString, expected);
    SystemLanguage::setOverride(quint16(langId));

    // Holds a SiteConfig only for custom rows. It is declared before root, so it is destroyed last
    // and restores the default configuration after the test.
    QScopedPointer<SiteConfig> config(custom ? new SiteConfig(twoOfEach()) : nullptr);
    TempInstallRoot root;
    // Pointing ORBEL_ROOT at a directory that does not exist keeps the store from opening.
    qputenv("ORBEL_ROOT", QFile::encodeName(root.filePath("missing")));
    LogCapture log; // the failed openings are logged
    // Maps each name in the data column to a member getter; the QVERIFY below catches a misspelt
    // name before value() can hand back a null pointer.
    const QHash<QString, QString (QRXSettings::*)()> getters = {
        { "GetOrbelLanguage", &QRXSettings::GetOrbelLanguage },
        { "GetOrbelHotkey", &QRXSettings::GetOrbelHotkey },
        { "GetOrbelSite", &QRXSettings::GetOrbelSite },
        { "GetOrbelIMAttachmentSite", &QRXSettings::GetOrbelIMAttachmentSite },
        { "GetOrbelImgSite", &QRXSettings::GetOrbelImgSite },
        { "GetOrbelProductSite", &QRXSettings::GetOrbelProductSite },
        { "GetOrbelUserCenterSite", &QRXSettings::GetOrbelUserCenterSite },
    };
    QVERIFY(getters.contains(getter));
    QRXSettings store;
    QCOMPARE((store.*getters.value(getter))(), expected);
}

// With the store unopenable, every setter and the reset return false, and the Wi-Fi level reads
// WIFI_RSSI_NONE.
void TestSettingsDefaults::settersNeedTheStore()
{
    TempInstallRoot root;
    qputenv("ORBEL_ROOT", QFile::encodeName(root.filePath("missing")));
    LogCapture log;
    QRXSettings store;
    QVERIFY(!store.SetOrbelLanguage("de"));
    QVERIFY(!store.SetOrbelSite("x.example"));
    QVERIFY(!store.SetOrbelHotkey("home"));
    QVERIFY(!store.SetDataWiFiRssi(QRXSettings::WIFI_RSSI_3));
    QCOMPARE(store.GetDataWiFiRssi(), QRXSettings::WIFI_RSSI_NONE);
    QVERIFY(!store.ResetDefaultSettingsData());
}

// No OpenSettingFile call comes before these setters, yet they succeed. SetOrbelImgSite writes the
// row named OrbelImageSite.
void TestSettingsDefaults::typedRoundTrip()
{
    TempInstallRoot root;
    QRXSettings store;
    QVERIFY(store.SetOrbelImgSite("img.example:8080"));
    QCOMPARE(store.GetCustomValue("OrbelImageSite").toString(), QString("img.example:8080"));
    QVERIFY(store.SetOrbelvelmoShopSite("shop.example"));
    QCOMPARE(store.GetOrbelvelmoShopSite(), QString("shop.example"));
    QVERIFY(store.SetOrbelHotkey("home"));
    // A second object sees the values; a key without a row reads empty.
    QRXSettings other;
    QCOMPARE(other.GetOrbelHotkey(), QString("home"));
    QCOMPARE(other.GetOrbelImgSite(), QString("img.example:8080"));
    QVERIFY(store.SetCustomValue("OrbelLanguage", QString()));
    QCOMPARE(other.GetOrbelLanguage(), QString());
}

// Only the stored 3 and 5 read back; 7, -1 and text all read 0. The setter stores the level as its
// number in text, so WIFI_RSSI_4 becomes "4".
void TestSettingsDefaults::wifiLevel_data()
{
    QTest::addColumn<QString>("stored"); // "-" for no row
    QTest::addColumn<int>("level");

    QTest::newRow("nothing stored") << "-" << 0;
    QTest::newRow("three") << "3" << 3;
    QTest::newRow("five") << "5" << 5;
    QTest::newRow("seven") << "7" << 0;
    QTest::newRow("negative") << "-1" << 0;
    QTest::newRow("no number") << "strong" << 0;
}

void TestSettingsDefaults::wifiLevel()
{
    QFETCH(QString, stored);
    QFETCH(int, level);
    TempInstallRoot root;
    QRXSettings store;
    QVERIFY(store.OpenSettingFile());
    if (stored != "-")
        QVERIFY(store.SetCustomValue("WiFiRssi", stored));
    QCOMPARE(int(store.GetDataWiFiRssi()), level);

    QVERIFY(store.SetDataWiFiRssi(QRXSettings::WIFI_RSSI_4));
    QCOMPARE(store.GetCustomValue("WiFiRssi").toString(), QString("4"));
}

// A stored platform site survives a reset when it matches either configured platform site, even in
// another case; otherwise it becomes the first one. The language is reset only on a Simplified
// Chinese system.
void TestSettingsDefaults::reset_data()
{
    QTest::addColumn<int>("langId");
    QTest::addColumn<QString>("storedSite");
    QTest::addColumn<QString>("siteAfter");
    QTest::addColumn<QString>("languageAfter");

    // Configuration: first platform cn-last.example, second tw-last.example.
    QTest::newRow("first platform site, other case") << 0x0409 << "CN-LAST.example" << "CN-LAST.example" << "de";
    QTest::newRow("second platform site") << 0x0409 << "tw-last.example" << "tw-last.example" << "de";
    QTest::newRow("other site replaced") << 0x0409 << "elsewhere.example" << "cn-last.example" << "de";
    QTest::newRow("empty site replaced") << 0x0409 << "" << "cn-last.example" << "de";
    QTest::newRow("Chinese system resets the language") << 0x0804 << "tw-last.example" << "tw-last.example"
                                                         << "zh_CN";
}

void TestSettingsDefaults::reset()
{
    QFETCH(int, langId);
    QFETCH(QString, storedSite);
    QFETCH(QString, siteAfter);
    QFETCH(QString, languageAfter);
    SystemLanguage::setOverride(quint16(langId));

    SiteConfig config(twoOfEach());
    TempInstallRoot root;
    QRXSettings store;
    QVERIFY(store.OpenSettingFile());
    QVERIFY(store.SetOrbelLanguage("de"));
    QVERIFY(store.SetOrbelSite(storedSite));
    QVERIFY(store.SetOrbelProductSite("changed.example"));
    QVERIFY(store.SetOrbelForumSite("changed.example"));
    QVERIFY(store.SetOrbelHotkey("home"));
    QVERIFY(store.SetDataWiFiRssi(QRXSettings::WIFI_RSSI_2));
    QVERIFY(store.SetCustomValue("OrbelUserName", "someone"));

    // The reset rewrites the product and forum sites from the configuration. It leaves the hotkey,
    // the Wi-Fi level and the custom rows alone.
    QVERIFY(store.ResetDefaultSettingsData());
    QCOMPARE(store.GetOrbelSite(), siteAfter);
    QCOMPARE(store.GetOrbelLanguage(), languageAfter);
    QCOMPARE(store.GetOrbelProductSite(), QString("product-last.example:82"));
    QCOMPARE(store.GetOrbelForumSite(), QString()); // no entry: written empty
    QVERIFY(store.GetCustomValue("OrbelForumSite").isValid());
    // Untouched.
    QCOMPARE(store.GetOrbelHotkey(), QString("home"));
    QCOMPARE(int(store.GetDataWiFiRssi()), 2);
    QCOMPARE(store.GetCustomValue("OrbelUserName").toString(), QString("someone"));
    QVERIFY(!store.GetCustomValue("OrbelUnknownSite").isValid());
}

// One scheme of word characters followed by "://" is stripped, and a '/' stays in the host when no
// colon follows. The port defaults to 80 when no digits follow the colon. Other characters end the
// host: after "host^x:81" nothing past the caret counts.
void TestSettingsDefaults::separateWebSite_data()
{
    QTest::addColumn<QString>("site");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");

    QTest::newRow("bare host") << "www.example.net" << "www.example.net" << 80;
    QTest::newRow("host and port") << "www.example.net:8080" << "www.example.net" << 8080;
    QTest::newRow("scheme, host, port, path") << "http://www.example.net:8080/services/x" << "www.example.net" << 8080;
    QTest::newRow("scheme and host") << "http://www.example.net" << "www.example.net" << 80;
    QTest::newRow("colon without port") << "www.example.net:" << "www.example.net" << 80;
    QTest::newRow("port without host") << ":9000" << "" << 9000;
    QTest::newRow("host and path, no colon") << "www.example.net/services" << "www.example.net/services" << 80;
    QTest::newRow("empty") << "" << "" << 80;
    QTest::newRow("caret ends the host") << "host^x:81" << "host" << 80;
    // Only the first scheme is stripped; the host "b" ends at the colon, and "//c:1" gives no port
    // digits, so the port is 80.
    QTest::newRow("second scheme") << "a://b://c:1" << "b" << 80;
    // Port digits stop at the first non-digit, so "81x/y" gives 81.
    QTest::newRow("port digits then text") << "host:81x/y" << "host" << 81;
    // A scheme is a word in any script, marks included; each half of a
    // surrogate pair is a character of its own and no word character.
    QTest::newRow("Cyrillic scheme") << QString::fromUtf8("\u043F\u0440\u043E\u043A\u0441\u0438://host:81")
                                     << "host" << 81;
    QTest::newRow("scheme with a combining mark") << QString::fromUtf8("e\u0301://host:82") << "host" << 82;
    // The surrogate pair is not a word, so no scheme is found: the host becomes the character
    // itself, and "//host:83" gives no port digits.
    QTest::newRow("scheme beyond the BMP") << QString::fromUtf8("\U0001D400://host:83")
                                           << QString::fromUtf8("\U0001D400") << 80;
    // Digits of another script belong to the port but read as no number.
    QTest::newRow("Arabic-Indic port digits") << QString::fromUtf8("host:\u0668\u0660") << "host" << 0;
    QTest::newRow("lone surrogate in the host") << "a" + QString(QChar(0xD800)) + "b:84"
                                                << "a" + QString(QChar(0xD800)) + "b" << 84;
}

void TestSettingsDefaults::separateWebSite()
{
    QFETCH(QString, site);
    QFETCH(QString, host);
    QFETCH(int, port);
    // Both outputs start as sentinels, which shows every call assigns both of them.
    QString h = "unchanged";
    int p = -1;
    QVERIFY(QRXSettings::SeparateWebSite(site, h, p));
    QCOMPARE(h, host);
    QCOMPARE(p, port);
}

void TestSettingsDefaults::encoding_data()
{
    QTest::addColumn<QByteArray>("bytes"); // "missing" for no file
    QTest::addColumn<QByteArray>("codec"); // empty for none

    // Exactly FF FE means UTF-16; a third byte after it means no codec at all.
    QTest::newRow("UTF-16 little endian, two bytes") << QByteArray("\xFF\xFE", 2) << QByteArray("UTF-16");
    QTest::newRow("FF FE FF") << QByteArray("\xFF\xFE\xFF", 3) << QByteArray();
    QTest::newRow("UTF-16 big endian") << QByteArray("\xFE\xFF\x00[", 4) << QByteArray("UTF-16BE");
    QTest::newRow("UTF-8 mark") << QByteArray("\xEF\xBB\xBF[a]") << QByteArray("UTF-8");
    QTest::newRow("UTF-8 mark cut short") << QByteArray("\xEF\xBB") << QByteArray();
    QTest::newRow("plain text") << QByteArray("[Version]\n") << QByteArray();
    QTest::newRow("one byte") << QByteArray("\xFF") << QByteArray();
    // A missing file gives no codec and one logged message that starts with the read error and the
    // path.
    QTest::newRow("missing file") << QByteArray("missing") << QByteArray();
}

void TestSettingsDefaults::encoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, codec);
    QTemporaryDir dir;
    const QString path = dir.filePath("file.ini");
    if (bytes != "missing")
        writeFile(path, bytes);

    LogCapture log;
    QTextCodec* found = QRXSettings::GetEncoding(path);
    // Both sides are reduced to canonical codec names, so aliases compare equal.
    QCOMPARE(found ? found->name() : QByteArray(), codec.isEmpty() ? QByteArray() : QTextCodec::codecForName(codec)->name());
    QCOMPARE(log.messages().size(), bytes == "missing" ? 1 : 0);
    if (bytes == "missing")
        QVERIFY(log.messages().first().startsWith(QStringLiteral("读取配置文件 %1 出错 ").arg(path)));
}

void TestSettingsDefaults::iniReaders_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("text");

    // "V2.31" is not a number, so GetValueOf gives 0 for it while GetStringOf returns the text; a
    // missing group, key or file gives 0 and an empty string.
    const QByteArray ini = "[Version]\nVersion=V2.31\nBuildDate=2014-05-06\nCount=42\n";
    QTest::newRow("text value") << ini << "Version" << "Version" << 0 << "V2.31";
    QTest::newRow("number") << ini << "Version" << "Count" << 42 << "42";
    QTest::newRow("missing key") << ini << "Version" << "Nothing" << 0 << "";
    QTest::newRow("missing group") << ini << "Other" << "Version" << 0 << "";
    QTest::newRow("missing file") << QByteArray("missing") << "Version" << "Version" << 0 << "";
    QTest::newRow("UTF-8 with mark") << QByteArray("\xEF\xBB\xBF[Version]\nVersion=版本一\n") << "Version" << "Version"
                                     << 0 << "版本一";
}

void TestSettingsDefaults::iniReaders()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, group);
    QFETCH(QString, key);
    QFETCH(int, number);
    QFETCH(QString, text);

    // The suite's Windows path of the device's version file.
    TempInstallRoot root;
    if (content != "missing")
        writeFile(root.filePath("Version.txt"), content);
    LogCapture log;
    // The Windows-style path resolves to Version.txt under the temporary root, where the content
    // was written.
    QCOMPARE(QRXSettings::GetValueOf("C:\\Version.txt", group, key), number);
    QCOMPARE(QRXSettings::GetStringOf("C:\\Version.txt", group, key), text);
    // Reading the INI file never opens or creates the settings store.
    QVERIFY(!QFile::exists(root.filePath("settings.dat"))); // the store stays closed
}

QTEST_GUILESS_MAIN(TestSettingsDefaults)
#include "tst_settingsdefaults.moc"
