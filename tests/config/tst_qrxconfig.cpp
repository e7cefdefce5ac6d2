/*
 * Tests against the configuration the library embeds in its resources: an XML document of widget
 * sizes, fonts, colours, tool-bar buttons, languages, web sites, hot keys and misc pairs; a style
 * sheet whose placeholder declarations are filled from those fonts and colours; and a version
 * file. Most data functions read the QRXConfig singleton while building rows and pass (actual,
 * expected) pairs, so each value fails under its own tag. Other tests cover the QRXGlobalConfig
 * facade: size and font helpers, root-path derivation, version-file parsing and the log file for
 * critical messages.
 */
#include "qrxconfig.h"
#include "qrxglobalconfig.h"

#include "logcapture.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

// The configuration as the library ships it: the embedded document, its
// style sheet and version file, and the facade over them.
class TestQRXConfig : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void lookIntegers_data();
    void lookIntegers();
    void lookFontsAndColours_data();
    void lookFontsAndColours();
    void toolBarButtons_data();
    void toolBarButtons();
    void languages_data();
    void languages();
    void useSites_data();
    void useSites();
    void hotkeys();
    void misc_data();
    void misc();
    void readingTwiceChangesNothing();

    void parseColor_data();
    void parseColor();

    void styleSheetPlaceholders_data();
    void styleSheetPlaceholders();
    void styleSheetIsWellFormed();
    void styleSheetImagesExist();
    void fillStyleSheet_data();
    void fillStyleSheet();

    void embeddedFilesFormat();

    void facadeSizes_data();
    void facadeSizes();
    void facadeFontAndLists();
    void rootPath();
    void setSystemRootPath_data();
    void setSystemRootPath();

    void frameworkVersion();
    void analysisVersionFile_data();
    void analysisVersionFile();

    void debugMessageHandler();
};

namespace {

// Colours become "r,g,b,a" text, or "invalid", so rows compare as strings and a failure prints
// readable channel values.
QString colourText(const QColor& c)
{
    return c.isValid() ? QStringLiteral("%1,%2,%3,%4").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha())
                       : QStringLiteral("invalid");
}

// The rule of the style sheet whose selector is exactly this text.
QString ruleBody(const QString& sheet, const QString& selector)
{
    // The selector must be followed directly by CRLF and "{", as in the embedded sheet. For "*"
    // the first match is the main rule only because that rule comes first; later selectors such as
    // "QRXPager,QRXPager *" also end in "*\r\n{".
    const int at = sheet.indexOf(selector + QStringLiteral("\r\n{"));
    if (at < 0)
        return QString();
    const int open = sheet.indexOf(QLatin1Char('{'), at);
    // The body runs up to the first following '}', and nothing is returned when the selector is
    // absent.
    return sheet.mid(open + 1, sheet.indexOf(QLatin1Char('}'), open) - open - 1);
}

QString stripComments(QString text)
{
    // The lazy match removes each comment on its own, and DotMatchesEverything lets one comment
    // span several lines.
    return text.remove(QRegularExpression(QStringLiteral("/\\*.*?\\*/"),
                                          QRegularExpression::DotMatchesEverythingOption));
}

} // namespace

// Both global paths are cleared before the singleton is first requested; every data function below
// reads that one instance.
void TestQRXConfig::initTestCase()
{
    SetGlobalConfigPath(QString());
    SetGlobalRootPath(QString());
    QVERIFY(QRXConfig::Instance());
}

// Values are read when the rows are built. Rows marked "not given" or "never set" expect 0, the
// value a field keeps when the document has no attribute for it.
void TestQRXConfig::lookIntegers_data()
{
    QTest::addColumn<int>("actual");
    QTest::addColumn<int>("expected");
    const QRXConfig* c = QRXConfig::Instance();
    QTest::newRow("main width") << c->GetMainConfig().width << 1024;
    QTest::newRow("main height") << c->GetMainConfig().height << 744;
    QTest::newRow("toolbar width") << c->GetToolBarConfig().width << 400;
    QTest::newRow("toolbar height") << c->GetToolBarConfig().height << 63;
    QTest::newRow("toolbar startPointx") << c->GetToolBarConfig().startPointx << 5;
    QTest::newRow("toolbar widgetSpace") << c->GetToolBarConfig().widgetSpace << 15;
    QTest::newRow("bottombar width") << c->GetBottomBarConfig().width << 400;
    QTest::newRow("bottombar height") << c->GetBottomBarConfig().height << 55;
    QTest::newRow("bottombar splitNumber") << c->GetBottomBarConfig().splitNumber << 7;
    QTest::newRow("titleBar width") << c->GetTitleBarConfig().width << 400;
    QTest::newRow("titleBar height") << c->GetTitleBarConfig().height << 32;
    QTest::newRow("titleBar startPointx") << c->GetTitleBarConfig().startPointx << 0;
    QTest::newRow("titleBar imageTextSpace") << c->GetTitleBarConfig().imageTextSpace << 5;
    QTest::newRow("toolBox width") << c->GetToolBoxConfig().width << 400;
    QTest::newRow("toolBox height") << c->GetToolBoxConfig().height << 47;
    QTest::newRow("toolBox marginVSpace") << c->GetToolBoxConfig().marginVSpace << 5;
    QTest::newRow("toolBox marginHSpace") << c->GetToolBoxConfig().marginHSpace << 12;
    QTest::newRow("toolBox moveStep") << c->GetToolBoxConfig().moveStep << 80;
    QTest::newRow("pager width") << c->GetPagerConfig().width << 200;
    QTest::newRow("pager height") << c->GetPagerConfig().height << 52;
    QTest::newRow("pager startPointx") << c->GetPagerConfig().startPointx << 12;
    QTest::newRow("onlyText marginVSpace") << c->GetTextButtonConfig().marginVSpace << 12;
    QTest::newRow("onlyText marginHSpace") << c->GetTextButtonConfig().marginHSpace << 20;
    QTest::newRow("onlyText imageTextSpace not given") << c->GetTextButtonConfig().imageTextSpace << 0;
    QTest::newRow("onlyText width") << c->GetTextButtonConfig().width << 80;
    QTest::newRow("onlyText height") << c->GetTextButtonConfig().height << 40;
    QTest::newRow("mix imageTextSpace") << c->GetMixButtonConfig().imageTextSpace << 0;
    QTest::newRow("mix marginVSpace not given") << c->GetMixButtonConfig().marginVSpace << 0;
    QTest::newRow("mix width") << c->GetMixButtonConfig().width << 80;
    QTest::newRow("mix height") << c->GetMixButtonConfig().height << 40;
    QTest::newRow("messagebox width") << c->GetMessageBoxConfig().width << 600;
    QTest::newRow("messagebox height") << c->GetMessageBoxConfig().height << 300;
    QTest::newRow("messagebox titleHeight never set") << c->GetMessageBoxConfig().titleHeight << 0;
    QTest::newRow("tableMenu height") << c->GetTableMenuConfig().height << 50;
    QTest::newRow("tableMenu iconWidth") << c->GetTableMenuConfig().iconWidth << 32;
    QTest::newRow("tableMenu iconHeight") << c->GetTableMenuConfig().iconHeight << 31;
    QTest::newRow("settingMenu titleHeight") << c->GetSettingMenuConfig().titleHeight << 40;
    QTest::newRow("settingMenu itemHeight") << c->GetSettingMenuConfig().itemHeight << 50;
    QTest::newRow("settingMenu iconWidth") << c->GetSettingMenuConfig().iconWidth << 25;
    QTest::newRow("settingMenu iconTextSpace") << c->GetSettingMenuConfig().iconTextSpace << 8;
    QTest::newRow("tabBar height") << c->GetTabBarConfig().height << 33;
    QTest::newRow("tabBar paddingLeft") << c->GetTabBarConfig().paddingLeft << 5;
    QTest::newRow("tabBar tabTextImageSpace") << c->GetTabBarConfig().tabTextImageSpace << 5;
    QTest::newRow("tabBar maxTabWidth") << c->GetTabBarConfig().maxTabWidth << 0;
    QTest::newRow("subfield leftWidth") << c->GetSubfieldWidgetConfig().leftWidth << 300;
    QTest::newRow("subfield spaceWidth") << c->GetSubfieldWidgetConfig().spaceWidth << 5;
}

void TestQRXConfig::lookIntegers()
{
    QFETCH(int, actual);
    QFETCH(int, expected);
    QCOMPARE(actual, expected);
}

void TestQRXConfig::lookFontsAndColours_data()
{
    QTest::addColumn<QFont>("font");
    QTest::addColumn<QString>("color");
    QTest::addColumn<QString>("pressed");
    QTest::addColumn<QString>("disabled");
    const QRXConfig* c = QRXConfig::Instance();
    // "-" marks sections without pressed or disabled colours; lookFontsAndColours checks those
    // columns only for the button and settingMenu rows.
    const QString none = QStringLiteral("-");
    QTest::newRow("main") << c->GetMainConfig().font << colourText(c->GetMainConfig().color) << none << none;
    QTest::newRow("toolbar") << c->GetToolBarConfig().font << colourText(c->GetToolBarConfig().color) << none << none;
    QTest::newRow("bottombar") << c->GetBottomBarConfig().font << colourText(c->GetBottomBarConfig().color) << none << none;
    QTest::newRow("titleBar") << c->GetTitleBarConfig().font << colourText(c->GetTitleBarConfig().color) << none << none;
    QTest::newRow("toolBox") << c->GetToolBoxConfig().font << colourText(c->GetToolBoxConfig().color) << none << none;
    QTest::newRow("pager") << c->GetPagerConfig().font << colourText(c->GetPagerConfig().color) << none << none;
    const ButtonStruct text = c->GetTextButtonConfig();
    QTest::newRow("onlyText") << text.font << colourText(text.color) << colourText(text.pressedColor)
                              << colourText(text.disabledColor);
    const ButtonStruct mix = c->GetMixButtonConfig();
    QTest::newRow("mix") << mix.font << colourText(mix.color) << colourText(mix.pressedColor)
                         << colourText(mix.disabledColor);
    QTest::newRow("tableMenu") << c->GetTableMenuConfig().font << colourText(c->GetTableMenuConfig().color) << none << none;
    const SettingMenuStruct setting = c->GetSettingMenuConfig();
    QTest::newRow("settingMenu") << setting.font << colourText(setting.color) << colourText(setting.pressedColor)
                                 << colourText(setting.disabledColor);
}

void TestQRXConfig::lookFontsAndColours()
{
    QFETCH(QFont, font);
    QFETCH(QString, color);
    QFETCH(QString, pressed);
    QFETCH(QString, disabled);
    QCOMPARE(font.family(), QString::fromUtf8("微软雅黑"));
    QCOMPARE(font.pixelSize(), 18);
    // 50 is QFont::Normal on Qt 5's weight scale, matching the "font-weight:normal" that the style
    // sheet placeholders receive.
    QCOMPARE(font.weight(), 50);
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    // Only tableMenu is black; every other section is opaque white.
    QCOMPARE(color, tag == QLatin1String("tableMenu") ? QStringLiteral("0,0,0,255") : QStringLiteral("255,255,255,255"));
    if (tag == QLatin1String("onlyText") || tag == QLatin1String("mix")) {
        QCOMPARE(pressed, QStringLiteral("152,153,154,255"));
        QCOMPARE(disabled, QStringLiteral("112,111,105,255"));
    } else if (tag == QLatin1String("settingMenu")) {
        // The settingMenu section gives no pressed or disabled colour, so both stay
        // default-constructed and invalid.
        QCOMPARE(pressed, QStringLiteral("invalid"));
        QCOMPARE(disabled, QStringLiteral("invalid"));
    }
}

void TestQRXConfig::toolBarButtons_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("id");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<QString>("secondName");
    QTest::addColumn<int>("groupId");
    // Each row's tag is its 1-based position in the list. Rows 3 to 5 share id 24 and differ only
    // in arguments, secondName, group and visibility.
    QTest::newRow("1") << "home" << QStringList() << 1 << true << "" << 1;
    QTest::newRow("2") << "diagnostic" << QStringList() << 11 << true << "" << 1;
    QTest::newRow("3") << "webbrowser" << QStringList() << 24 << true << "" << 1;
    QTest::newRow("4") << "webbrowser" << QStringList{ "velmo.tavrodiag.example" } << 24 << true << "velmo" << 2;
    QTest::newRow("5") << "webbrowser" << QStringList{ "velmobbs.tavrodiag.example" } << 24 << false << "velmobbs" << 2;
    QTest::newRow("6") << "cc" << QStringList() << 47 << true << "" << 2;
    QTest::newRow("7") << "controlpanel" << QStringList() << 8 << true << "" << 3;
    QTest::newRow("8") << "help" << QStringList() << 3 << false << "" << 3;
    QTest::newRow("9") << "version" << QStringList() << 7 << true << "" << 3;
    QTest::newRow("10") << "print" << QStringList() << 0 << false << "" << 4;
    QTest::newRow("11") << "exitprogram" << QStringList() << 0 << true << "" << 5;
}

void TestQRXConfig::toolBarButtons()
{
    QFETCH(QString, name);
    QFETCH(QStringList, arguments);
    QFETCH(int, id);
    QFETCH(bool, visible);
    QFETCH(QString, secondName);
    QFETCH(int, groupId);
    const QList<UsuallyFunction> list = QRXGlobalConfig::GetUsuallyFunctionList();
    QCOMPARE(list.size(), 11);
    // The tag text is turned into a zero-based index by subtracting 1.
    const UsuallyFunction& f = list.at(QString::fromLatin1(QTest::currentDataTag()).toInt() - 1);
    QCOMPARE(f.name, name);
    QCOMPARE(f.arguments, arguments);
    QCOMPARE(f.id, id);
    QCOMPARE(f.visible, visible);
    QCOMPARE(f.secondName, secondName);
    QCOMPARE(f.groupId, groupId);
}

// The tag is the zero-based index. The first three entries have a short code that differs from the
// locale (cn/zh_CN, hk/zh_TW, jp/ja); this is the table that turns zh_CN into "cn" in the language
// tests.
void TestQRXConfig::languages_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("lcid");
    QTest::addColumn<QString>("windowsLocale");
    QTest::addColumn<QString>("windowsLocaleName");
    QTest::addColumn<QString>("description");
    QTest::newRow("0") << "cn" << "zh_CN" << 0x0804 << "Chinese_China" << "zh-CN" << QString::fromUtf8("简体中文");
    QTest::newRow("1") << "hk" << "zh_TW" << 0x0404 << "Chinese_Taiwan" << "zh-TW" << QString::fromUtf8("繁體中文");
    QTest::newRow("2") << "jp" << "ja" << 0x0411 << "Japanese_Japan" << "ja-JP" << QString::fromUtf8("日本語");
    QTest::newRow("3") << "de" << "de" << 0x0407 << "German_Germany" << "de-DE" << "Deutsch";
    QTest::newRow("4") << "en" << "en" << 0x0409 << "English_United States" << "en-US" << "English";
    QTest::newRow("5") << "fr" << "fr" << 0x040c << "French_France" << "fr-FR" << QString::fromUtf8("Français");
    QTest::newRow("6") << "it" << "it" << 0x0410 << "Italian_Italy" << "it-IT" << "Italiano";
    QTest::newRow("7") << "pt" << "pt" << 0x0816 << "Portuguese_Portugal" << "pt-PT" << "Portuguese";
    // Latin P, then Cyrillic.
    QTest::newRow("8") << "ru" << "ru" << 0x0419 << "Russian_Russia" << "ru-RU"
                       << (QStringLiteral("P") + QString::fromUtf8("усский"));
    QTest::newRow("9") << "es" << "es" << 0x040a << "Spanish_Spain" << "es-ES" << "Spanish";
    QTest::newRow("10") << "tr" << "tr" << 0x041f << "Turkish_Turkey" << "tr_TR" << QString::fromUtf8("Türkçe");
}

void TestQRXConfig::languages()
{
    QFETCH(QString, code);
    QFETCH(QString, locale);
    QFETCH(int, lcid);
    QFETCH(QString, windowsLocale);
    QFETCH(QString, windowsLocaleName);
    QFETCH(QString, description);
    const QList<LanguageStruct> list = QRXGlobalConfig::GetLauguageList();
    QCOMPARE(list.size(), 11);
    const LanguageStruct& l = list.at(QString::fromLatin1(QTest::currentDataTag()).toInt());
    QCOMPARE(l.code, code);
    QCOMPARE(l.locale, locale);
    QCOMPARE(int(l.localeIdentifier), lcid);
    QCOMPARE(l.windowsLocale, windowsLocale);
    QCOMPARE(l.windowsLocaleName, windowsLocaleName);
    QCOMPARE(l.description, description);
}

// OrbelSite appears twice, once per locale. The IM entries carry a port after the host.
void TestQRXConfig::useSites_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("description");
    const QString w = QStringLiteral("www.tavrodiag.example");
    QTest::newRow("0") << "OrbelSite" << "zh_CN" << w << QString::fromUtf8("大陆主机站点");
    QTest::newRow("1") << "OrbelSite" << "zh_TW" << w << QString::fromUtf8("香港主机站点");
    QTest::newRow("2") << "OrbelAutoDataSite" << "zh_CN" << "autodata.tavrodiag.example" << QString::fromUtf8("大陆主机站点");
    QTest::newRow("3") << "OrbelForumSite" << "zh_CN" << "forum.tavrodiag.example" << QString::fromUtf8("大陆主机站点");
    QTest::newRow("4") << "OrbelImageSite" << "zh_CN" << "image.tavrodiag.example" << QString::fromUtf8("大陆主机站点");
    QTest::newRow("5") << "OrbelvelmoSite" << "zh_CN" << "velmo.tavrodiag.example" << QString::fromUtf8("Velmo大陆主机站点");
    QTest::newRow("6") << "OrbelvelmoShopSite" << "zh_CN" << w << QString::fromUtf8("诊断商店大陆主机站点");
    QTest::newRow("7") << "OrbelvelmoMaintainSite" << "zh_CN" << "velmobbs.tavrodiag.example" << QString::fromUtf8("维修社区大陆主机站点");
    QTest::newRow("8") << "OrbelProductSite" << "zh_CN" << w << QString::fromUtf8("产品中心大陆主机站点");
    QTest::newRow("9") << "OrbelDownloadSite" << "zh_CN" << w << QString::fromUtf8("下载大陆主机站点");
    QTest::newRow("10") << "OrbelUserCenterSite" << "zh_CN" << "usercenter.tavrodiag.example" << QString::fromUtf8("用户中心大陆主机站点");
    QTest::newRow("11") << "OrbelIMSite" << "zh_CN" << "im.tavrodiag.example:2488" << QString::fromUtf8("IM主机站点");
    QTest::newRow("12") << "OrbelIMAttachmentSite" << "zh_CN" << "imfile.tavrodiag.example:8081" << QString::fromUtf8("IM附件站点");
}

void TestQRXConfig::useSites()
{
    QFETCH(QString, name);
    QFETCH(QString, locale);
    QFETCH(QString, value);
    QFETCH(QString, description);
    const QList<WebSiteStruct> list = QRXGlobalConfig::GetWebSiteList();
    QCOMPARE(list.size(), 13);
    const WebSiteStruct& s = list.at(QString::fromLatin1(QTest::currentDataTag()).toInt());
    QCOMPARE(s.name, name);
    QCOMPARE(s.locale, locale);
    QCOMPARE(s.value, value);
    QCOMPARE(s.description, description);
}

void TestQRXConfig::hotkeys()
{
    const QList<HotkeyStruct> list = QRXGlobalConfig::GetHotkeyList();
    QCOMPARE(list.size(), 3);
    QCOMPARE(list.at(0).value, QStringLiteral("diagnostic"));
    QCOMPARE(list.at(0).description, QString::fromUtf8("诊断"));
    QCOMPARE(list.at(1).value, QStringLiteral("diagnosticstore"));
    QCOMPARE(list.at(1).description, QString::fromUtf8("视频"));
    QCOMPARE(list.at(2).value, QStringLiteral("mydata"));
    QCOMPARE(list.at(2).description, QString::fromUtf8("我的数据"));
}

void TestQRXConfig::misc_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    // The lookup ignores case, and a missing or empty key yields an empty string rather than a
    // failure.
    QTest::newRow("exact") << "shutdownForExitprogram" << "0";
    QTest::newRow("other case") << "SHUTDOWNFOREXITPROGRAM" << "0";
    QTest::newRow("second pair") << "3gusedForAll" << "0";
    QTest::newRow("unknown") << "noSuchKey" << "";
    QTest::newRow("empty key") << "" << "";
}

void TestQRXConfig::misc()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QCOMPARE(QRXGlobalConfig::GetMiscConfig(key), value);
}

// ReloadData rereads the document into the same instance. Counts equal to the first read show the
// lists are replaced, not appended to.
void TestQRXConfig::readingTwiceChangesNothing()
{
    QRXConfig* c = QRXConfig::Instance();
    const QString sheet = c->GetStyleSheet();
    const QFont font = c->GetTableMenuConfig().font;
    QRXGlobalConfig::ReloadData();
    QCOMPARE(QRXConfig::Instance(), c);
    QCOMPARE(c->GetStyleSheet(), sheet);
    QCOMPARE(c->GetTableMenuConfig().font, font);
    QCOMPARE(c->GetUsuallyFunctionList().size(), 11);
    QCOMPARE(c->GetLanguageList().size(), 11);
    QCOMPARE(c->GetWebSiteList().size(), 13);
    QCOMPARE(c->GetHotkeyList().size(), 3);
}

// Each parse starts from magenta (255,0,255,255), so any result without those channels shows that
// all four were overwritten. For example, "7" yields opaque black, not the untouched magenta.
// Empty or non-numeric text also ends as opaque black.
void TestQRXConfig::parseColor_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("three") << "255,255,255" << "255,255,255,255";
    QTest::newRow("four") << "152,153,154,128" << "152,153,154,128";
    QTest::newRow("two") << "1,2" << "1,2,0,255";
    QTest::newRow("one") << "7" << "0,0,0,255";
    QTest::newRow("leading comma") << ",1,2" << "0,0,0,255";
    QTest::newRow("empty middle") << "1,,3" << "1,0,0,255";
    // A trailing comma gives a fourth, empty part, and alpha ends as 0.
    QTest::newRow("trailing comma") << "1,2,3," << "1,2,3,0";
    QTest::newRow("five") << "1,2,3,4,5" << "1,2,3,0";
    QTest::newRow("empty") << "" << "0,0,0,255";
    QTest::newRow("letters") << "a,b,c" << "0,0,0,255";
    // QColor::setRgb rejects 300, prints its range warning and leaves the colour invalid. The test
    // expects that warning so that it does not fail the run.
    QTest::newRow("out of range") << "300,0,0" << "invalid";
}

void TestQRXConfig::parseColor()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QColor colour(Qt::magenta);
    if (expected == QLatin1String("invalid"))
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("QColor::setRgb")));
    QRXConfig::ParseColor(text, colour);
    QCOMPARE(colourText(colour), expected);
}

// In each placeholder rule the body is the fixed comment line plus a declaration built from that
// section's font family, pixel size, weight and colour.
void TestQRXConfig::styleSheetPlaceholders_data()
{
    QTest::addColumn<QString>("selector");
    QTest::addColumn<QString>("declaration");
    const QString white = QString::fromUtf8("font-family:微软雅黑;font-size:18px;font-weight:normal;color:rgba(255,255,255,255);");
    QTest::newRow("main") << "*" << white;
    QTest::newRow("bottombar") << "QRXBottomBar,QRXBottomBar *" << white;
    QTest::newRow("titleBar") << "QRXTitleBar,QRXTitleBar *" << white;
    QTest::newRow("toolbar") << "QRXToolBar,QRXToolBar *" << white;
    QTest::newRow("pager") << "QRXPager,QRXPager *" << white;
    QTest::newRow("tableMenu") << "QRXTableMenu,QRXTableMenu *"
                               << QString::fromUtf8("font-family:微软雅黑;font-size:18px;font-weight:normal;color:rgba(0,0,0,255);");
    QTest::newRow("settingMenu") << "QRXSettingMenu,QRXSettingMenu *" << white;
}

void TestQRXConfig::styleSheetPlaceholders()
{
    QFETCH(QString, selector);
    QFETCH(QString, declaration);
    const QString sheet = QRXConfig::Instance()->GetStyleSheet();
    const QString body = ruleBody(sheet, selector);
    QCOMPARE(body, QStringLiteral("\r\n\t/* reserve set,don't modify !*/\r\n\t") + declaration + QStringLiteral("\r\n"));
    // No placeholder text remains anywhere in the filled sheet.
    QVERIFY(!sheet.contains(QStringLiteral("reserve-set")));
}

void TestQRXConfig::styleSheetIsWellFormed()
{
    const QString sheet = QRXConfig::Instance()->GetStyleSheet();
    // The placeholder rules come first, in their fixed order.
    const QStringList order = { "*", "QRXBottomBar,QRXBottomBar *", "QRXTitleBar,QRXTitleBar *",
                                "QRXToolBar,QRXToolBar *", "QRXPager,QRXPager *",
                                "QRXTableMenu,QRXTableMenu *", "QRXSettingMenu,QRXSettingMenu *" };
    // Comments are stripped first, so braces inside them neither end a selector nor count below.
    const QString plain = stripComments(sheet);
    QStringList selectors;
    // The selector is the trimmed text between the end of the previous rule and the next '{'; the
    // walk stops after as many rules as the expected order lists.
    for (int at = 0; selectors.size() < order.size();) {
        const int open = plain.indexOf(QLatin1Char('{'), at);
        selectors << plain.mid(at, open - at).trimmed();
        at = plain.indexOf(QLatin1Char('}'), open) + 1;
    }
    QCOMPARE(selectors, order);
    // Equal counts of '{' and '}' are a cheap check for balanced rules; 171 is the number of rules
    // in the shipped sheet.
    QCOMPARE(plain.count(QLatin1Char('{')), 171);
    QCOMPARE(plain.count(QLatin1Char('}')), 171);

    // Qt itself must be able to parse it.
    LogCapture log(QtWarningMsg);
    QWidget w;
    // Styling and polishing a widget makes Qt parse the whole sheet, and a parse failure shows up
    // as a "Could not parse" warning in the capture.
    w.setStyleSheet(sheet);
    w.ensurePolished();
    QVERIFY2(!log.contains(QStringLiteral("Could not parse")), qPrintable(log.messages().join('\n')));
}

void TestQRXConfig::styleSheetImagesExist()
{
    const QString sheet = QRXConfig::Instance()->GetStyleSheet();
    // Only resource URLs under :/images/ are matched; each must load as a non-null image.
    QRegularExpression url(QStringLiteral("url\\((:/images/[^)]+)\\)"));
    int count = 0;
    for (auto it = url.globalMatch(sheet); it.hasNext();) {
        const QString path = it.next().captured(1);
        QVERIFY2(!QImage(path).isNull(), qPrintable(path));
        ++count;
    }
    QVERIFY(count >= 30);
    const QImage bar(QStringLiteral(":/images/bottombar.png"));
    // The bottom bar image is one pixel wide and as tall as the bottombar height of 55 checked in
    // lookIntegers.
    QCOMPARE(bar.size(), QSize(1, 55));
}

// Only the exact, case-sensitive token "orbel-reserve-set:orbel-reserve-set-value;" is replaced,
// wherever it occurs and as often as it occurs. For example, "orbel-reserve-set:" + token keeps
// its leading copy, because the full token starts only at the second occurrence.
void TestQRXConfig::fillStyleSheet_data()
{
    QTest::addColumn<QString>("templ");
    QTest::addColumn<QString>("expected");
    const QString main = QString::fromUtf8("font-family:微软雅黑;font-size:18px;font-weight:normal;color:rgba(255,255,255,255);");
    QTest::newRow("twice") << "a{orbel-reserve-set:orbel-reserve-set-value;}b{orbel-reserve-set:orbel-reserve-set-value;}"
                           << "a{" + main + "}b{" + main + "}";
    QTest::newRow("none") << "QLabel{color:red;}" << "QLabel{color:red;}";
    QTest::newRow("misspelt stays") << "a{orbel-qrxpager-reserve-set:orbel-qrxpager-reserve-set-value;}"
                                    << "a{orbel-qrxpager-reserve-set:orbel-qrxpager-reserve-set-value;}";
    QTest::newRow("other case stays") << "a{ORBEL-reserve-set:orbel-reserve-set-value;}"
                                      << "a{ORBEL-reserve-set:orbel-reserve-set-value;}";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("inside other text") << "xorbel-reserve-set:orbel-reserve-set-value;y" << "x" + main + "y";
    QTest::newRow("after a partial copy") << "orbel-reserve-set:orbel-reserve-set:orbel-reserve-set-value;"
                                          << "orbel-reserve-set:" + main;
}

void TestQRXConfig::fillStyleSheet()
{
    QFETCH(QString, templ);
    QFETCH(QString, expected);
    // FillStyleSheet works on any text passed in, not only on the embedded sheet.
    QCOMPARE(QRXConfig::Instance()->FillStyleSheet(templ), expected);
}

void TestQRXConfig::embeddedFilesFormat()
{
    QFile xml(QStringLiteral(":/xml/rxsetting.xml"));
    QVERIFY(xml.open(QIODevice::ReadOnly));
    const QByteArray doc = xml.readAll();
    // The document must start with a UTF-8 byte-order mark and the XML declaration ending in CRLF.
    QVERIFY(doc.startsWith("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"));
    // Equal counts mean every line feed belongs to a CRLF pair.
    QCOMPARE(doc.count('\n'), doc.count("\r\n"));
    // The font family is written as raw UTF-8 bytes, so the check does not depend on how this
    // source file is encoded.
    QVERIFY(doc.contains("<rxWidgetsConfig version=\"0.0.0\" fontFamily=\"\xE5\xBE\xAE\xE8\xBD\xAF\xE9\x9B\x85\xE9\xBB\x91\">"));

    QFile css(QStringLiteral(":/css/rxwidgets.css"));
    QVERIFY(css.open(QIODevice::ReadOnly));
    const QByteArray sheet = css.readAll();
    QCOMPARE(sheet.count('\n'), sheet.count("\r\n"));

    QFile ini(QStringLiteral(":/version.ini"));
    QVERIFY(ini.open(QIODevice::ReadOnly));
    // The version file is compared byte for byte, including its CRLF endings.
    QCOMPARE(ini.readAll(), QByteArray("[Version]\r\nVersion=V1.00.002\r\nBuildDate=2012-01-31\r\n"));
}

// Each facade size is the width and height pair of the matching section checked in lookIntegers.
void TestQRXConfig::facadeSizes_data()
{
    QTest::addColumn<QSize>("actual");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("main") << QRXGlobalConfig::MainSize() << QSize(1024, 744);
    QTest::newRow("mix button") << QRXGlobalConfig::MixButtonSize() << QSize(80, 40);
    QTest::newRow("text button") << QRXGlobalConfig::TextButtonSize() << QSize(80, 40);
    QTest::newRow("title bar") << QRXGlobalConfig::TitleBarSize() << QSize(400, 32);
    QTest::newRow("tool box") << QRXGlobalConfig::ToolBoxSize() << QSize(400, 47);
    QTest::newRow("pager") << QRXGlobalConfig::PagerSize() << QSize(200, 52);
}

void TestQRXConfig::facadeSizes()
{
    QFETCH(QSize, actual);
    QFETCH(QSize, expected);
    QCOMPARE(actual, expected);
}

void TestQRXConfig::facadeFontAndLists()
{
    const QFont font = QRXGlobalConfig::GlobalFont();
    QCOMPARE(font.family(), QString::fromUtf8("微软雅黑"));
    QCOMPARE(font.pixelSize(), 18);
    QCOMPARE(font.weight(), 50);
    // The family reported for the whole document equals the per-section font family.
    QCOMPARE(QRXConfig::Instance()->GetFontFamily(), QString::fromUtf8("微软雅黑"));

    // Copies: a later reload does not change a list already handed out.
    QList<WebSiteStruct> sites = QRXGlobalConfig::GetWebSiteList();
    // Only the local copy is changed; the next call still returns the stored value.
    sites[0].value = QStringLiteral("changed");
    QCOMPARE(QRXGlobalConfig::GetWebSiteList().at(0).value, QStringLiteral("www.tavrodiag.example"));
}

void TestQRXConfig::rootPath()
{
    // With no root path set, the application folder is used, and it is written with forward
    // slashes only.
    QCOMPARE(QRXGlobalConfig::GetRootPath(), QCoreApplication::applicationDirPath());
    QVERIFY(!QRXGlobalConfig::GetRootPath().contains(QLatin1Char('\\')));
    SetGlobalRootPath(QStringLiteral("/opt/suite"));
    QCOMPARE(QRXGlobalConfig::GetRootPath(), QStringLiteral("/opt/suite"));
    // Reset so later tests again use the application folder.
    SetGlobalRootPath(QString());
}

void TestQRXConfig::setSystemRootPath_data()
{
    QTest::addColumn<int>("levels");
    QTest::addColumn<QString>("expected");
    const QString app = QCoreApplication::applicationDirPath();
    // Each level drops one trailing folder, for example /x/y/bin → /x/y → /x. Rows 3 and -1 expect
    // the application folder itself.
    const QString up1 = app.left(app.lastIndexOf(QLatin1Char('/')));
    const QString up2 = up1.left(up1.lastIndexOf(QLatin1Char('/')));
    QTest::newRow("0") << 0 << app;
    QTest::newRow("1") << 1 << up1;
    QTest::newRow("2") << 2 << up2;
    QTest::newRow("3") << 3 << app;
    QTest::newRow("-1") << -1 << app;
}

void TestQRXConfig::setSystemRootPath()
{
    QFETCH(int, levels);
    QFETCH(QString, expected);
    // The returned path is also stored as both the global root path and the global config path,
    // and both are cleared afterwards.
    QCOMPARE(QRXGlobalConfig::SetSystemRootPath(levels), expected);
    QCOMPARE(GlobalRootPath(), expected);
    QCOMPARE(GlobalConfigPath(), expected);
    SetGlobalRootPath(QString());
    SetGlobalConfigPath(QString());
}

void TestQRXConfig::frameworkVersion()
{
    // Placeholder values that both get overwritten from the embedded version file.
    QString version = QStringLiteral("x");
    QString date = QStringLiteral("y");
    QRXGlobalConfig::GetFreamworkVersion(version, date);
    QCOMPARE(version, QStringLiteral("V1.00.002"));
    QCOMPARE(date, QStringLiteral("2012-01-31"));
}

// Keys are read from the [Version] group only. A missing key or file overwrites the caller's text
// with an empty string instead of leaving "old".
void TestQRXConfig::analysisVersionFile_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: no file
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("buildDate");
    QTest::newRow("both keys") << QByteArray("[Version]\r\nVersion=V2.10\r\nBuildDate=2020-02-02\r\n") << "V2.10" << "2020-02-02";
    QTest::newRow("one key") << QByteArray("[Version]\nVersion=V3\n") << "V3" << "";
    QTest::newRow("other group") << QByteArray("[Other]\nVersion=V3\nBuildDate=x\n") << "" << "";
    QTest::newRow("no file") << QByteArray() << "" << "";
}

void TestQRXConfig::analysisVersionFile()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, version);
    QFETCH(QString, buildDate);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("version.ini"));
    // The "no file" row writes nothing, so the parse must cope with a path that does not exist.
    if (!content.isEmpty()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    QString v = QStringLiteral("old");
    QString d = QStringLiteral("old");
    // Paths joined the Windows way reach the same file.
    QRXGlobalConfig::AnalysisVersionFile(QRXGlobalConfig::CombinePath(dir.path(), QStringLiteral("version.ini")), v, d);
    QCOMPARE(v, version);
    QCOMPARE(d, buildDate);
    // Parsing a missing file must not create it.
    QCOMPARE(QFile::exists(path), !content.isEmpty());
}

// Only critical messages reach debuglog.txt under the root path. Each is appended with its own
// UTF-8 byte-order mark and a trailing "\n", and both overloads write the same way.
void TestQRXConfig::debugMessageHandler()
{
    QTemporaryDir dir;
    SetGlobalRootPath(dir.path());
    const QString log = dir.filePath(QStringLiteral("debuglog.txt"));
    // A default-constructed context carries no file, line or function, so only the message text
    // can appear in the log.
    const QMessageLogContext context;

    QRXGlobalConfig::DebugMessageHandler(QtDebugMsg, context, QStringLiteral("debug"));
    QRXGlobalConfig::DebugMessageHandler(QtWarningMsg, context, QStringLiteral("warning"));
    QRXGlobalConfig::DebugMessageHandler(QtInfoMsg, context, QStringLiteral("info"));
    // Debug, warning and info messages write nothing; the file does not even exist yet.
    QVERIFY(!QFile::exists(log));

    QRXGlobalConfig::DebugMessageHandler(QtCriticalMsg, context, QString::fromUtf8("QRXConfig:读取配置文件出错"));
    QRXGlobalConfig::DebugMessageHandler(QtCriticalMsg, "second");
    // The root path is reset before the file is read; the log stays in the temporary folder until
    // the folder is destroyed.
    SetGlobalRootPath(QString());

    QFile f(log);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray expected = QByteArray("\xEF\xBB\xBF") + QString::fromUtf8("QRXConfig:读取配置文件出错").toUtf8()
                                + "\n\xEF\xBB\xBFsecond\n";
    QCOMPARE(f.readAll(), expected);
}

QTEST_MAIN(TestQRXConfig)
#include "tst_qrxconfig.moc"
