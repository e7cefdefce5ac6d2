/*
 * Tests the QRXGlobalConfig helpers for errors and times: turning web-service error strings into
 * display messages, showing such a message in a modal box, converting Windows-style time pictures
 * into Qt format strings, and choosing a time format and formatting a Unix timestamp by the
 * language stored in the settings. Slots that depend on the language create a TempInstallRoot and
 * then call setLanguage, which writes the language key through QRXSettings before the helper under
 * test is queried.
 */
#include "qrxglobalconfig.h"
#include "qrxsettings.h"

#include "modalboxwatcher.h"
#include "tempinstallroot.h"

#include <QApplication>
#include <QtTest>

class TestTimeErrors : public QObject
{
    Q_OBJECT
private slots:
    void errorTexts_data();
    void errorTexts();
    void errorPrompt();
    void pictures_data();
    void pictures();
    void timeFormatOfLanguage_data();
    void timeFormatOfLanguage();
    void timeText_data();
    void timeText();

private:
    void setLanguage(const QString& locale);
};

// A failing QVERIFY returns only from this helper; the calling slot keeps running but is already
// recorded as failed.
void TestTimeErrors::setLanguage(const QString& locale)
{
    QRXSettings store;
    QVERIFY(store.OpenSettingFile());
    QVERIFY(store.SetCustomValue("OrbelLanguage", locale));
}

void TestTimeErrors::errorTexts_data()
{
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("message");
    // Any error the table does not recognise maps to this text.
    const QString fallback = QString::fromUtf8("请求服务出错");
    QTest::newRow("host not found") << "Host not found" << QString::fromUtf8("无法连接到服务器");
    // Named errors match regardless of case, but only as the whole string: a prefix or a trailing
    // blank falls back.
    QTest::newRow("capitals") << "HOST NOT FOUND" << QString::fromUtf8("无法连接到服务器");
    QTest::newRow("try again") << "Try Again" << QString::fromUtf8("网络忙，请重试一次");
    QTest::newRow("no recovery") << "No Recovery" << QString::fromUtf8("无法连接到服务器");
    QTest::newRow("no data") << "no data" << QString::fromUtf8("无法连接到服务器");
    QTest::newRow("no address") << "No Address" << QString::fromUtf8("地址错误");
    // Server codes arrive as "custom " plus a number. Only listed numbers have their own text, and
    // 500 also maps to the fallback.
    QTest::newRow("383") << "custom 383" << QString::fromUtf8("密码错误");
    QTest::newRow("384") << "custom 384" << QString::fromUtf8("用户不存在");
    QTest::newRow("398") << "custom 398" << QString::fromUtf8("用户状态异常");
    QTest::newRow("399") << "custom 399" << QString::fromUtf8("用户登录名或者密码错误或用户状态异常");
    QTest::newRow("400") << "custom 400" << QString::fromUtf8("数据输入有误");
    QTest::newRow("401") << "custom 401" << QString::fromUtf8("请求参数为空");
    QTest::newRow("402") << "custom 402" << QString::fromUtf8("请求参数不合法");
    QTest::newRow("405") << "custom 405" << QString::fromUtf8("请求不存在");
    QTest::newRow("500") << "custom 500" << fallback;
    QTest::newRow("501") << "custom 501" << QString::fromUtf8("没有查到对应的经销商信息");
    QTest::newRow("code outside the table") << "custom 600" << fallback;
    QTest::newRow("trailing blank") << "custom 383 " << fallback;
    QTest::newRow("empty") << "" << fallback;
    QTest::newRow("part of an input") << "Host not" << fallback;
}

void TestTimeErrors::errorTexts()
{
    QFETCH(QString, error);
    QFETCH(QString, message);
    QCOMPARE(QRXGlobalConfig::WebServiceAccessErrorTransform(error), message);
}

void TestTimeErrors::errorPrompt()
{
    TempInstallRoot root;
    // The watcher is told beforehand to answer the next message box with Ok, so the modal box does
    // not wait for a user.
    ModalBoxWatcher watcher;
    watcher.answerMessageBox(QMessageBox::Ok);
    QRXGlobalConfig::WebServiceAccessErrorPrompt("diagnostic", "custom 384");
    // Exactly one box must appear, titled with the module's display text and showing the message
    // that WebServiceAccessErrorTransform gives for code 384.
    QVERIFY(watcher.waitAllAnswered());
    QCOMPARE(watcher.seen().size(), 1);
    QCOMPARE(watcher.seen().first().title, QRXGlobalConfig::GetModuleText("diagnostic"));
    QCOMPARE(watcher.seen().first().text, QString::fromUtf8("用户不存在"));
}

void TestTimeErrors::pictures_data()
{
    QTest::addColumn<QString>("windows");
    QTest::addColumn<QString>("qt");
    QTest::newRow("24 hours") << "H:mm:ss" << "H:mm:ss";
    QTest::newRow("am/pm first") << "tt h:mm:ss" << "AP h:mm:ss";
    QTest::newRow("am/pm, two digits") << "tt hh:mm" << "AP hh:mm";
    QTest::newRow("single t") << "h:mm t" << "h:mm AP";
    // Runs of t are taken two at a time, and each run, tt or t, becomes AP, so ttt gives APAP.
    QTest::newRow("three t: a run of two, then one") << "ttt" << "APAP";
    QTest::newRow("quoted literal") << "HH'h'mm" << "HH'h'mm";
    QTest::newRow("quote pair alone") << "''" << "''";
    // Quoted literals are copied, a doubled quote inside one becomes a single quote, and an
    // unterminated literal gets its closing quote added.
    QTest::newRow("doubled quote inside a literal") << "H'o''clock'" << "H'o'clock'";
    QTest::newRow("unterminated literal") << "H 'uhr" << "H 'uhr'";
    QTest::newRow("y alone is two digits") << "y" << "yy";
    // A run of two or fewer y gives yy, and a run of three to five gives yyyy. Longer input splits
    // into a run of five and the rest, so six y give yyyy plus yy.
    QTest::newRow("yyy: a run of two, then one") << "yyy" << "yyyy";
    QTest::newRow("yyyyy is four") << "yyyyy" << "yyyy";
    QTest::newRow("six y: a run of five, then one") << "yyyyyy" << "yyyyyy";
    QTest::newRow("era g") << "g yyyy" << "g yyyy";
    // A single g passes through, while gg is removed and leaves its following blank behind.
    QTest::newRow("era gg dropped") << "gg yyyy" << " yyyy";
    QTest::newRow("chinese picture") << QString::fromUtf8("H'时'mm'分'") << QString::fromUtf8("H'时'mm'分'");
    QTest::newRow("empty") << "" << "";
}

void TestTimeErrors::pictures()
{
    QFETCH(QString, windows);
    QFETCH(QString, qt);
    QCOMPARE(QRXGlobalConfig::WinToQtTimeFormat(windows), qt);
}

void TestTimeErrors::timeFormatOfLanguage_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("format");
    QTest::newRow("simplified chinese") << "zh_CN" << "H:mm:ss";
    QTest::newRow("english") << "en" << "h:mm:ss AP";
}

void TestTimeErrors::timeFormatOfLanguage()
{
    QFETCH(QString, locale);
    QFETCH(QString, format);
    TempInstallRoot root;
    setLanguage(locale);
    // Long and short formats give the same picture for a language, while NarrowFormat gives an
    // empty string.
    QCOMPARE(QRXGlobalConfig::CurrentLocaleTimeFormat(QLocale::LongFormat), format);
    QCOMPARE(QRXGlobalConfig::CurrentLocaleTimeFormat(QLocale::ShortFormat), format);
    QCOMPARE(QRXGlobalConfig::CurrentLocaleTimeFormat(QLocale::NarrowFormat), QString());
}

void TestTimeErrors::timeText_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("expected");
    // 2026-06-15 12:00:00 UTC: the same calendar day in every time zone that
    // is within twelve hours of UTC.
    QTest::newRow("year") << "%Y" << "2026";
    QTest::newRow("month and day") << "%m-%d" << "06-15";
    QTest::newRow("empty pattern") << "" << "";
}

void TestTimeErrors::timeText()
{
    QFETCH(QString, pattern);
    QFETCH(QString, expected);
    TempInstallRoot root;
    setLanguage("en");
    // Uses the instant from the comment in the data function; with the language set to en, the
    // patterns expand %Y, %m and %d strftime-style, and an empty pattern gives an empty string.
    QCOMPARE(QRXGlobalConfig::LocaleTimeStringFormat(1781524800, pattern), expected);
}

QTEST_MAIN(TestTimeErrors)
#include "tst_timeerrors.moc"
