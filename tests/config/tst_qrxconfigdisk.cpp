/*
 * Checks how the configuration loader reads an XML document written to a temporary directory
 * before QRXConfig::Instance() is first called, so the first load reads the fixture and not the
 * embedded defaults. Each data function reads the singleton's records once and pairs an actual
 * value with the expected one; the matching test function only compares them. QtTest runs the
 * slots in declaration order, and the order matters here. rootWithoutFontFamily overwrites the
 * fixture, listsWithoutElementsAreEmpty relies on that smaller document, and brokenDocument leaves
 * the embedded defaults loaded. cleanupTestCase clears the global path set in initTestCase.
 */
#include "boundedxml.h"
#include "qrxbottombar.h"
#include "qrxbutton.h"
#include "qrxconfig.h"
#include "qrxglobalconfig.h"

#include "logcapture.h"

#include <QTemporaryDir>
#include <QtTest>

// A configuration on disk, set before the library's first load: the value
// forms of the document, reloads, and what a broken copy leaves behind.
class TestQRXConfigDisk : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void integers_data();
    void integers();
    void fonts_data();
    void fonts();
    void colours_data();
    void colours();
    void toolBarButtons();
    void localeIdentifiers_data();
    void localeIdentifiers();
    void misc_data();
    void misc();
    void styleSheetFromFirstLoad_data();
    void styleSheetFromFirstLoad();
    void zeroSlotBottomBar();
    void readingTwiceChangesNothing();
    void rootWithoutFontFamily();
    void listsWithoutElementsAreEmpty();

    void brokenDocument_data();
    void brokenDocument();

private:
    // Writes the text to rxsetting.xml in m_dir, truncating any earlier content; on an open
    // failure QVERIFY fails the test and returns from this helper only.
    void writeDocument(const QByteArray& text);
    // Lives for the whole run; its path is the global configuration path, so every reload reads
    // the file kept here.
    QTemporaryDir m_dir;
};

namespace {

// Each element probes one reading rule: units after digits, empty or blank-padded numbers,
// repeated elements and repeated configurations blocks, nested elements that are skipped or still
// found, literal and referenced white space, and one font size of 0 that draws the single warning
// initTestCase expects.
const char* const Fixture = R"(<?xml version="1.0" encoding="utf-8"?>
<anyRoot fontFamily="DejaVu Sans">
  <configurations>
    <anything name="main" width="12px" height="">
      <!-- no font child -->
    </anything>
    <configuration name="Main" width="5" height="5"/>
    <configuration width="7"/>
    <configuration name="toolbar" width="abc" startPointx="3">
      <font weight="75" size="20" color="1,2,3"/>
    </configuration>
    <configuration name="bottombar" width="400" height="55" splitNumber="0">
      <font size="10" color="9,9,9"/>
      <font weight="63" color="4,5,6,7"/>
    </configuration>
    <configuration name="titleBar" width=" 44 "><font size="12" weight="87"/></configuration>
    <configuration name="pager"><font size="14" weight="75" color=""/></configuration>
    <configuration name="toolBox"><font size="0"/></configuration>
    <configuration name="button">
      <type name="onlyText" width="90"><font pressedColor="1,1,1" disabledColor="2,2,2"/></type>
      <type name="other" width="1"/>
      <type name="mix" height="41"/>
    </configuration>
    <configuration name="messagebox" width="600"><title height="44"/><title height=""/></configuration>
    <configuration name="settingMenu"><font disabledColor="3,3,3"/><deeper><font size="99"/></deeper></configuration>
  </configurations>
  <configurations>
    <configuration name="tabBar" height="33" maxTabWidth="120"/>
    <configuration name="toolbar" width="10"/>
  </configurations>
  <widgets>
    <group><widget name="nested" arguments=",a,,b," id="5" visible="2" groupId="x"/></group>
    <widget name="minus" arguments="" visible="-1"/>
    <widget name="yes" visible="yes"/>
  </widgets>
  <languages>
    <language code="a" localeIdentifier="0x0804"/>
    <language code="b" localeIdentifier="804"/>
    <language code="c" localeIdentifier="0x10000"/>
    <language code="d" localeIdentifier="zz"/>
    <language code="e" localeIdentifier="0X040c"/>
  </languages>
  <orbelUseSites>
    <orbelUseSite name="OrbelSite" locale="zh_CN" value="127.0.0.1:8080" description="x"/>
  </orbelUseSites>
  <orbelMisc>
    <misc key="Alpha" value="1"/>
    <misc key="alpha" value="2"/>
    <misc key="noValue"/>
    <misc key="spaced" value="a&#9;b&#10;c&#13;d	e"/>
  </orbelMisc>
  <orbelMisc><inner><misc key="beta" value="3"/></inner></orbelMisc>
  <orbelMisc><misc key="BETA" value="4"/></orbelMisc>
</anyRoot>
)";

// Maps an invalid colour to "invalid" so absent and present colours compare as strings; valid ones
// include alpha, so "1,2,3" reads back as "1,2,3,255".
QString colourText(const QColor& c)
{
    return c.isValid() ? QStringLiteral("%1,%2,%3,%4").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha())
                       : QStringLiteral("invalid");
}

} // namespace

void TestQRXConfigDisk::writeDocument(const QByteArray& text)
{
    // The file name the loader looks for inside the configured directory.
    QFile f(m_dir.filePath(QStringLiteral("rxsetting.xml")));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

void TestQRXConfigDisk::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Written before the first Instance() call so that first load reads the fixture.
    writeDocument(Fixture);
    // Forward slashes and a trailing one: joined the Windows way, then mapped.
    SetGlobalConfigPath(m_dir.path() + QLatin1Char('/'));
    // Collects warnings during the first load; the only one expected comes from the toolBox font's
    // size="0" reaching QFont::setPixelSize.
    LogCapture log(QtWarningMsg);
    // The first Instance() call performs the load from the path set above.
    QVERIFY(QRXConfig::Instance());
    QCOMPARE(log.messages(), QStringList{ QStringLiteral("QFont::setPixelSize: Pixel size <= 0 (0)") });
}

void TestQRXConfigDisk::cleanupTestCase()
{
    SetGlobalConfigPath(QString());
}

// Rows are built when this runs, after initTestCase, so they read the fixture's load; "12px" and
// "abc" give 0, so a number must be the whole text, while " 44 " gives 44 once the blanks are
// trimmed.
void TestQRXConfigDisk::integers_data()
{
    QTest::addColumn<int>("actual");
    QTest::addColumn<int>("expected");
    const QRXConfig* c = QRXConfig::Instance();
    QTest::newRow("unit after digits") << c->GetMainConfig().width << 0;
    QTest::newRow("empty") << c->GetMainConfig().height << 0;
    QTest::newRow("letters") << c->GetToolBarConfig().width << 10; // the later element wins
    QTest::newRow("absent") << c->GetToolBarConfig().height << 0;
    // The first toolbar element set startPointx to 3, but the second toolbar element re-reads the
    // record without that attribute and leaves 0.
    QTest::newRow("re-read without attribute") << c->GetToolBarConfig().startPointx << 0;
    QTest::newRow("surrounding blanks") << c->GetTitleBarConfig().width << 44;
    QTest::newRow("slot count zero") << c->GetBottomBarConfig().splitNumber << 0;
    QTest::newRow("onlyText width") << c->GetTextButtonConfig().width << 90;
    // The "other" type's width of 1 does not reach the mix record; only the onlyText and mix types
    // are read.
    QTest::newRow("other button type skipped") << c->GetMixButtonConfig().width << 0;
    QTest::newRow("mix height") << c->GetMixButtonConfig().height << 41;
    QTest::newRow("title height, empty later one ignored") << c->GetMessageBoxConfig().titleHeight << 44;
    QTest::newRow("messagebox height absent") << c->GetMessageBoxConfig().height << 0;
    // tabBar sits in the second configurations block, so every block is read, not just the first.
    QTest::newRow("second configurations element") << c->GetTabBarConfig().maxTabWidth << 120;
    QTest::newRow("never given") << c->GetPagerConfig().startPointx << 0;
    // Neither subfield nor tableMenu has an element, so these records keep their zero starting
    // values.
    QTest::newRow("element missing") << c->GetSubfieldWidgetConfig().leftWidth << 0;
    QTest::newRow("element missing too") << c->GetTableMenuConfig().iconHeight << 0;
}

void TestQRXConfigDisk::integers()
{
    QFETCH(int, actual);
    QFETCH(int, expected);
    QCOMPARE(actual, expected);
}

// Every font takes the root's fontFamily; a pixel size of -1 is QFont's "never set" and weight 50
// is QFont::Normal on Qt 5's scale.
void TestQRXConfigDisk::fonts_data()
{
    QTest::addColumn<QFont>("font");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<int>("weight");
    const QRXConfig* c = QRXConfig::Instance();
    QTest::newRow("no font child: size never set") << c->GetMainConfig().font << -1 << 50;
    // The first toolbar element gave weight 75 and size 20; the re-read through the second element
    // sets the weight back to 50 and leaves the size at 20.
    QTest::newRow("re-read: weight reset, size kept") << c->GetToolBarConfig().font << 20 << 50;
    // The size comes from the first font child and the weight 63 from the second, so a later child
    // fills in its own attributes without clearing the others.
    QTest::newRow("two font children") << c->GetBottomBarConfig().font << 10 << 63;
    QTest::newRow("size 0 is refused by the font") << c->GetToolBoxConfig().font << -1 << 50;
    // The size 99 sits under a deeper element, so only direct font children count.
    QTest::newRow("nested font ignored") << c->GetSettingMenuConfig().font << -1 << 50;
    QTest::newRow("bold") << c->GetPagerConfig().font << 14 << 75;
}

void TestQRXConfigDisk::fonts()
{
    QFETCH(QFont, font);
    QFETCH(int, pixelSize);
    QFETCH(int, weight);
    QCOMPARE(font.family(), QStringLiteral("DejaVu Sans"));
    QCOMPARE(font.pixelSize(), pixelSize);
    QCOMPARE(font.weight(), weight);
}

// Unlike the weight, the toolbar colour survives the re-read; for the bottom bar, "4,5,6,7"
// replaces "9,9,9" and its fourth number becomes the alpha.
void TestQRXConfigDisk::colours_data()
{
    QTest::addColumn<QString>("actual");
    QTest::addColumn<QString>("expected");
    const QRXConfig* c = QRXConfig::Instance();
    QTest::newRow("never given") << colourText(c->GetMainConfig().color) << "invalid";
    QTest::newRow("kept over a re-read") << colourText(c->GetToolBarConfig().color) << "1,2,3,255";
    QTest::newRow("later font child wins") << colourText(c->GetBottomBarConfig().color) << "4,5,6,7";
    // color="" gives no colour at all rather than black.
    QTest::newRow("empty attribute") << colourText(c->GetPagerConfig().color) << "invalid";
    QTest::newRow("pressed") << colourText(c->GetTextButtonConfig().pressedColor) << "1,1,1,255";
    QTest::newRow("disabled") << colourText(c->GetTextButtonConfig().disabledColor) << "2,2,2,255";
    QTest::newRow("setting disabled") << colourText(c->GetSettingMenuConfig().disabledColor) << "3,3,3,255";
    QTest::newRow("setting pressed") << colourText(c->GetSettingMenuConfig().pressedColor) << "invalid";
}

void TestQRXConfigDisk::colours()
{
    QFETCH(QString, actual);
    QFETCH(QString, expected);
    QCOMPARE(actual, expected);
}

// The widget inside <group> is still listed first, so widgets are gathered at any depth in
// document order. Splitting ",a,,b," drops the empty parts, and groupId="x" reads 0. visible="2"
// and "-1" both read true, while "yes" reads false.
void TestQRXConfigDisk::toolBarButtons()
{
    const QList<UsuallyFunction> list = QRXGlobalConfig::GetUsuallyFunctionList();
    QCOMPARE(list.size(), 3);
    QCOMPARE(list.at(0).name, QStringLiteral("nested"));
    QCOMPARE(list.at(0).arguments, (QStringList{ "a", "b" }));
    QCOMPARE(list.at(0).id, 5);
    QCOMPARE(list.at(0).groupId, 0);
    QCOMPARE(list.at(0).visible, true);
    QCOMPARE(list.at(1).arguments, QStringList());
    QCOMPARE(list.at(1).visible, true);
    QCOMPARE(list.at(2).visible, false);
    QCOMPARE(list.at(2).secondName, QString());
}

// "0x0804" and the bare "804" both give 2052, so the text is read as hex with or without the
// prefix; the uppercase "0X" also counts. Values above 16 bits, like 0x10000, and non-hex text
// give 0.
void TestQRXConfigDisk::localeIdentifiers_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("expected");
    QTest::newRow("0x0804") << 0 << 2052;
    QTest::newRow("804") << 1 << 2052;
    QTest::newRow("0x10000") << 2 << 0;
    QTest::newRow("zz") << 3 << 0;
    QTest::newRow("0X040c") << 4 << 0x040c;
}

void TestQRXConfigDisk::localeIdentifiers()
{
    QFETCH(int, index);
    QFETCH(int, expected);
    const QList<LanguageStruct> list = QRXGlobalConfig::GetLauguageList();
    QCOMPARE(list.size(), 5);
    QCOMPARE(int(list.at(index).localeIdentifier), expected);
}

// Keys match without regard to case. Within one element the first of "Alpha" and "alpha" wins, but
// a later orbelMisc element replaces an earlier one, nested or not, so "BETA" = 4 replaces "beta"
// = 3.
void TestQRXConfigDisk::misc_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("first of two in one element") << "ALPHA" << "1";
    QTest::newRow("later element replaces, any depth") << "beta" << "4";
    QTest::newRow("no value attribute") << "noValue" << "";
    // Referenced tab, newline and carriage return survive, and so does the literal tab between d
    // and e; none of them becomes a space.
    QTest::newRow("white space of every kind") << "spaced" << "a\tb\nc\rd\te";
    QTest::newRow("unknown") << "shutdownForExitprogram" << "";
}

void TestQRXConfigDisk::misc()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QCOMPARE(QRXGlobalConfig::GetMiscConfig(key), value);
}

// The style sheet is built from the first load. Weights 63 and 87 both render as "normal" and 75
// renders as "bold"; the "*" block carries the main font, whose size was never set, so it prints
// -1px.
void TestQRXConfigDisk::styleSheetFromFirstLoad_data()
{
    QTest::addColumn<QString>("selector");
    QTest::addColumn<QString>("fontPart");
    QTest::newRow("size never set") << "*" << "font-family:DejaVu Sans;font-size:-1px;font-weight:normal;";
    QTest::newRow("weight 63") << "QRXBottomBar,QRXBottomBar *"
                               << "font-family:DejaVu Sans;font-size:10px;font-weight:normal;color:rgba(4,5,6,7);";
    QTest::newRow("weight 87") << "QRXTitleBar,QRXTitleBar *" << "font-size:12px;font-weight:normal;";
    QTest::newRow("weight 75") << "QRXPager,QRXPager *" << "font-size:14px;font-weight:bold;";
}

void TestQRXConfigDisk::styleSheetFromFirstLoad()
{
    QFETCH(QString, selector);
    QFETCH(QString, fontPart);
    const QString sheet = QRXConfig::Instance()->GetStyleSheet();
    // Every block starts with its selector, then "\r\n{", which tells "QRXBottomBar,QRXBottomBar
    // *" apart from a selector that merely contains it.
    const int at = sheet.indexOf(selector + QStringLiteral("\r\n{"));
    QVERIFY(at >= 0);
    // Looks only between the selector and the first following '}', so a match in another block
    // cannot pass; on failure it prints the first 200 characters from the block.
    QVERIFY2(sheet.mid(at, sheet.indexOf(QLatin1Char('}'), at) - at).contains(fontPart), qPrintable(sheet.mid(at, 200)));
}

// The fixture's splitNumber of 0 leaves the bar with no slots, so adding to slot 0 is refused and
// the button never gets a parent. The test therefore deletes the button itself. Showing the bar at
// 700 wide, adjusting it and clearing it still leave the area width 0 and the list empty.
void TestQRXConfigDisk::zeroSlotBottomBar()
{
    QRXBottomBar bar(nullptr);
    QCOMPARE(bar.GetBottombarSplitNumber(), 0);
    QCOMPARE(bar.GetBottombarAreaWidth(), 0);
    QVERIFY(bar.GetBottomBarList().isEmpty());
    auto* button = new QRXButton;
    bar.AddWidgetToBottomBar(0, button);
    QVERIFY(bar.GetBottomBarList().isEmpty());
    QVERIFY(button->parent() == nullptr);
    delete button;
    bar.resize(700, 55);
    bar.show();
    // Waits until the window is exposed, so whatever runs on show and resize has run before the
    // width is read.
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    QCOMPARE(bar.GetBottombarAreaWidth(), 0);
    bar.AdjustBottomBar();
    bar.clearButtomToolBars();
    QVERIFY(bar.GetBottomBarList().isEmpty());
}

// ReloadData reads the same fixture again and must give the same sheet and records; the size-0
// font warning appears again and is declared as expected. The fixture has no hotkeys, so that list
// stays at 0.
void TestQRXConfigDisk::readingTwiceChangesNothing()
{
    QRXConfig* c = QRXConfig::Instance();
    const QString sheet = c->GetStyleSheet();
    const int titleHeight = c->GetMessageBoxConfig().titleHeight;
    const QFont font = c->GetBottomBarConfig().font;
    QTest::ignoreMessage(QtWarningMsg, "QFont::setPixelSize: Pixel size <= 0 (0)");
    QRXGlobalConfig::ReloadData();
    QCOMPARE(c->GetStyleSheet(), sheet);
    QCOMPARE(c->GetMessageBoxConfig().titleHeight, titleHeight);
    QCOMPARE(c->GetBottomBarConfig().font, font);
    QCOMPARE(c->GetUsuallyFunctionList().size(), 3);
    QCOMPARE(c->GetLanguageList().size(), 5);
    QCOMPARE(c->GetWebSiteList().size(), 1);
    QCOMPARE(c->GetHotkeyList().size(), 0);
}

// Replaces the fixture for the rest of the run. The generic element name c still counts as a
// configuration, and a root without fontFamily gives an empty family and "font-family:;" in the
// sheet.
void TestQRXConfigDisk::rootWithoutFontFamily()
{
    writeDocument("<r><configurations><c name=\"main\" width=\"3\"><font size=\"16\"/></c></configurations></r>");
    QRXGlobalConfig::ReloadData();
    const QRXConfig* c = QRXConfig::Instance();
    QCOMPARE(c->GetFontFamily(), QString());
    QCOMPARE(c->GetMainConfig().width, 3);
    const QString sheet = c->GetStyleSheet();
    QVERIFY(sheet.contains(QStringLiteral("font-family:;font-size:16px;font-weight:normal;")));
    // Records whose element is missing keep what they had, family included.
    QCOMPARE(c->GetPagerConfig().font.family(), QStringLiteral("DejaVu Sans"));
    QVERIFY(sheet.contains(QStringLiteral("font-family:DejaVu Sans;font-size:14px;font-weight:bold;")));
}

// Runs after the minimal document was loaded; reloading empties every list and drops the old misc
// keys instead of keeping the fixture's.
void TestQRXConfigDisk::listsWithoutElementsAreEmpty()
{
    const QRXConfig* c = QRXConfig::Instance();
    QVERIFY(c->GetUsuallyFunctionList().isEmpty());
    QVERIFY(c->GetLanguageList().isEmpty());
    QVERIFY(c->GetWebSiteList().isEmpty());
    QVERIFY(c->GetHotkeyList().isEmpty());
    QCOMPARE(QRXGlobalConfig::GetMiscConfig(QStringLiteral("alpha")), QString());
}

// The report column holds the start of the first logged message, with line and column; the detail
// column holds its end, and an empty detail matches any ending.
void TestQRXConfigDisk::brokenDocument_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: no file at all
    QTest::addColumn<QString>("report");
    QTest::addColumn<QString>("detail"); // how the report ends
    QTest::newRow("parse error") << QByteArray("<r>\n<a>\n  <b x=\"1\" y>\n</r>\n")
                                 << QString::fromUtf8("QRXConfig:分析配置文件出错 行: 3 列: ") << QString();
    QTest::newRow("mismatched tags") << QByteArray("<r><configurations></r>")
                                     << QString::fromUtf8("QRXConfig:分析配置文件出错 行: 1 列: ") << QString();
    // A lone blank gives a report with a line number only.
    QTest::newRow("empty file") << QByteArray(" ") << QString::fromUtf8("QRXConfig:分析配置文件出错 行: ")
                                << QString();
    // An empty QByteArray writes no file, so a different report is expected.
    QTest::newRow("missing file") << QByteArray() << QString::fromUtf8("QRXConfig:读取配置文件出错 ")
                                  << QString();
    // Deeper than any real document: refused before the parser's recursion
    // runs out of stack (200 000 levels crashed the program).
    for (const int levels : { BoundedXml::MaxDepth + 1, 200000 }) {
        // With levels = MaxDepth + 1, "<r>" plus MaxDepth "<a>" tags come to 3 + 3·MaxDepth
        // characters, and the report names the column at the end of the tag that goes one level
        // too deep. For example, with MaxDepth 2, "<r><a><a>" gives column 9. The 200000-level row
        // is refused at that same column.
        QByteArray deep = "<r>";
        for (int i = 1; i < levels; ++i)
            deep += "<a>";
        for (int i = 1; i < levels; ++i)
            deep += "</a>";
        QTest::newRow(qPrintable(QString::number(levels) + " levels"))
            << deep + "</r>"
            << QString::fromUtf8("QRXConfig:分析配置文件出错 行: 1 列: %1 %2")
                   .arg(QString::number(3 * BoundedXml::MaxDepth + 3), BoundedXml::tooDeepMessage())
            << QString();
    }
    // No look document declares an entity: the parser's copies of one would
    // fill the memory.
    QTest::newRow("a large entity referenced many times")
        << "<!DOCTYPE r [<!ENTITY a \"" + QByteArray(10000, 'A') + "\">]><r fontFamily=\""
               + QByteArray("&a;").repeated(2000) + "\"/>"
        << QString::fromUtf8("QRXConfig:分析配置文件出错 行: 1 列: ") << BoundedXml::entityMessage();
    // A text with a control character would reach the records cut at a NUL
    // and the style sheet whole.
    QTest::newRow("NUL in the font family")
        << QByteArray("<r fontFamily=\"Ari&#0;al\">\n<configurations/>\n</r>")
        << QString::fromUtf8("QRXConfig:分析配置文件出错 行: 1 列: ")
        << QStringLiteral("the attribute fontFamily holds a control character");
    QTest::newRow("escape in a colour")
        << QByteArray("<r fontFamily=\"Arial\">\n<configurations>\n  <c name=\"main\">\n    <font color=\"1,2,3&#x1b;\"/>"
                      "</c></configurations></r>")
        << QString::fromUtf8("QRXConfig:分析配置文件出错 行: 4 列: ")
        << QStringLiteral("the attribute color holds a control character");
    // Characters in the C1 range are refused just like C0 ones.
    QTest::newRow("C1 control in a value")
        << QByteArray("<r><orbelMisc><misc key=\"k\" value=\"v&#x85;\"/></orbelMisc></r>")
        << QString::fromUtf8("QRXConfig:分析配置文件出错 行: 1 列: ")
        << QStringLiteral("the attribute value holds a control character");
}

// Each row starts from a removed file and rewrites it only when there is content. Then it checks
// the two logged messages: the report first, then the notice that the built-in document is used.
void TestQRXConfigDisk::brokenDocument()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, report);
    QFETCH(QString, detail);
    const QString path = m_dir.filePath(QStringLiteral("rxsetting.xml"));
    // Removing a file that does not exist simply fails and is harmless here.
    QFile::remove(path);
    if (!content.isEmpty())
        writeDocument(content);

    LogCapture log;
    QRXGlobalConfig::ReloadData();
    const QStringList messages = log.messages();
    QCOMPARE(messages.size(), 2);
    QVERIFY2(messages.at(0).startsWith(report) && messages.at(0).endsWith(detail), qPrintable(messages.at(0)));
    QCOMPARE(messages.at(1), QString::fromUtf8("QRXConfig:使用内置配置文件"));

    // The embedded defaults, lists and misc values included.
    const QRXConfig* c = QRXConfig::Instance();
    QCOMPARE(QRXGlobalConfig::MainSize(), QSize(1024, 744));
    QCOMPARE(c->GetBottomBarConfig().splitNumber, 7);
    QCOMPARE(c->GetFontFamily(), QString::fromUtf8("微软雅黑"));
    QCOMPARE(c->GetUsuallyFunctionList().size(), 11);
    QCOMPARE(c->GetWebSiteList().size(), 13);
    QCOMPARE(QRXGlobalConfig::GetMiscConfig(QStringLiteral("shutdownForExitprogram")), QStringLiteral("0"));
    QVERIFY(c->GetStyleSheet().contains(QString::fromUtf8("font-family:微软雅黑;font-size:18px;")));
    // A failed load replaces every record with the embedded ones, so nothing from the fixture's
    // family remains. A successful reload is different: there, records without an element keep
    // their values.
    QVERIFY(!c->GetStyleSheet().contains(QStringLiteral("DejaVu")));
}

QTEST_MAIN(TestQRXConfigDisk)
#include "tst_qrxconfigdisk.moc"
