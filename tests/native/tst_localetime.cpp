/*
 * Tests the locale tables and time-text formatting without a display. TZ is forced to UTC so that
 * epoch seconds turn into fixed wall-clock text. WinLocaleInfo maps Windows language ids and CRT
 * locale names to time and date pictures and to POSIX locale names. LocaleTimeText turns those
 * pictures and Windows-style strftime patterns into POSIX strftime patterns. It then formats a
 * time under the matching installed locale, or under the C locale when that locale is missing.
 * SystemLanguage::setOverride stands in for the system language.
 */
#include "localetimetext.h"
#include "machineskip.h"
#include "systemlanguage.h"
#include "winlocaleinfo.h"

#include <QtTest>

#include <locale.h>
#include <time.h>

namespace {
// 2024-03-14 09:05:07 UTC, a Thursday.
const qint64 Thursday = 1710407107;

// Asks the C library for the locale. A non-null handle means it is installed, and the handle is
// freed at once. Tests use this to skip checks whose outcome depends on the machine.
bool installed(const char* name)
{
    locale_t l = ::newlocale(LC_ALL_MASK, name, locale_t(0));
    if (l)
        ::freelocale(l);
    return l != locale_t(0);
}
} // namespace

class TestLocaleTime : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void timePictures_data();
    void timePictures();
    void longDatePictures_data();
    void longDatePictures();
    void unknownLocaleInfo();
    void defaultLanguageLocaleInfo();
    void crtNames_data();
    void crtNames();

    void pictureToPosix_data();
    void pictureToPosix();
    void posixPattern_data();
    void posixPattern();

    void formatInCLocale_data();
    void formatInCLocale();
    void missingLocaleFallsBackToC();
    void installedLocaleIsUsed();

private:
    QByteArray m_tz;
};

void TestLocaleTime::initTestCase()
{
    // TZ is set to UTC and tzset is called before any formatting. This makes Thursday format as
    // 09:05:07 and 0 as midnight of 1 January 1970.
    m_tz = qgetenv("TZ");
    qputenv("TZ", "UTC");
    ::tzset();
}

void TestLocaleTime::cleanup()
{
    // The override is set back to 0 after each test, so an override set by one test does not carry
    // into the next.
    SystemLanguage::setOverride(0);
}

// Pictures use the Windows letters: H is a 24-hour value without padding, HH is padded, h is a
// 12-hour value, and tt is the AM/PM marker.
void TestLocaleTime::timePictures_data()
{
    QTest::addColumn<int>("lcid");
    QTest::addColumn<QString>("picture");
    QTest::newRow("zh-CN") << 0x0804 << "H:mm:ss";
    QTest::newRow("zh-TW") << 0x0404 << "tt hh:mm:ss";
    QTest::newRow("ja-JP") << 0x0411 << "H:mm:ss";
    QTest::newRow("de-DE") << 0x0407 << "HH:mm:ss";
    QTest::newRow("en-US") << 0x0409 << "h:mm:ss tt";
    QTest::newRow("fr-FR") << 0x040C << "HH:mm:ss";
    QTest::newRow("it-IT") << 0x0410 << "HH:mm:ss";
    QTest::newRow("pt-PT") << 0x0816 << "HH:mm:ss";
    QTest::newRow("ru-RU") << 0x0419 << "H:mm:ss";
    QTest::newRow("es-ES") << 0x040A << "H:mm:ss";
    QTest::newRow("tr-TR") << 0x041F << "HH:mm:ss";
}

void TestLocaleTime::timePictures()
{
    QFETCH(int, lcid);
    QFETCH(QString, picture);
    // Every id with a time picture is also known and has a non-empty short date picture.
    QCOMPARE(WinLocaleInfo::get(quint16(lcid), WinLocaleInfo::TimeFormat), picture);
    QVERIFY(WinLocaleInfo::isKnown(quint16(lcid)));
    QVERIFY(!WinLocaleInfo::get(quint16(lcid), WinLocaleInfo::ShortDate).isEmpty());
}

void TestLocaleTime::longDatePictures_data()
{
    QTest::addColumn<int>("lcid");
    QTest::addColumn<QString>("picture");
    // Text in single quotes inside a picture is literal.
    QTest::newRow("zh-CN") << 0x0804 << QString::fromUtf8("yyyy'年'M'月'd'日'");
    QTest::newRow("en-US") << 0x0409 << "dddd, MMMM d, yyyy";
    QTest::newRow("de-DE") << 0x0407 << "dddd, d. MMMM yyyy";
    QTest::newRow("ru-RU") << 0x0419 << QString::fromUtf8("d MMMM yyyy 'г.'");
}

void TestLocaleTime::longDatePictures()
{
    QFETCH(int, lcid);
    QFETCH(QString, picture);
    QCOMPARE(WinLocaleInfo::get(quint16(lcid), WinLocaleInfo::LongDate), picture);
}

void TestLocaleTime::unknownLocaleInfo()
{
    // An unknown id and an unknown info type both give an empty string. Id 0 is not itself known,
    // and the table holds eleven ids, the same eleven as timePictures.
    QCOMPARE(WinLocaleInfo::get(0x0413, WinLocaleInfo::TimeFormat), QString()); // Dutch: not a library language
    QCOMPARE(WinLocaleInfo::get(0x0409, 0x1004), QString());                    // a type the table lacks
    QVERIFY(!WinLocaleInfo::isKnown(0));
    QCOMPARE(WinLocaleInfo::knownLocales().size(), 11);
}

void TestLocaleTime::defaultLanguageLocaleInfo()
{
    // Id 0 stands for the system default language and is looked up through the override: 0x0404
    // gives the zh-TW picture, and an id without a row gives an empty string.
    SystemLanguage::setOverride(0x0404);
    QCOMPARE(WinLocaleInfo::get(0, WinLocaleInfo::TimeFormat), QString("tt hh:mm:ss"));
    SystemLanguage::setOverride(0x0415); // Polish: no row
    QCOMPARE(WinLocaleInfo::get(0, WinLocaleInfo::TimeFormat), QString());
}

// CRT names map to an id and a POSIX name, and back again. Matching ignores case, and unknown or
// empty names give id 0 and an empty POSIX name.
void TestLocaleTime::crtNames_data()
{
    QTest::addColumn<QString>("crtName");
    QTest::addColumn<int>("lcid");
    QTest::addColumn<QString>("posix");
    QTest::newRow("Chinese_China") << "Chinese_China" << 0x0804 << "zh_CN";
    QTest::newRow("Chinese_Taiwan") << "Chinese_Taiwan" << 0x0404 << "zh_TW";
    QTest::newRow("Japanese_Japan") << "Japanese_Japan" << 0x0411 << "ja_JP";
    QTest::newRow("German_Germany") << "German_Germany" << 0x0407 << "de_DE";
    QTest::newRow("English_United States") << "English_United States" << 0x0409 << "en_US";
    QTest::newRow("French_France") << "French_France" << 0x040C << "fr_FR";
    QTest::newRow("Italian_Italy") << "Italian_Italy" << 0x0410 << "it_IT";
    QTest::newRow("Portuguese_Portugal") << "Portuguese_Portugal" << 0x0816 << "pt_PT";
    QTest::newRow("Russian_Russia") << "Russian_Russia" << 0x0419 << "ru_RU";
    QTest::newRow("Spanish_Spain") << "Spanish_Spain" << 0x040A << "es_ES";
    QTest::newRow("Turkish_Turkey") << "Turkish_Turkey" << 0x041F << "tr_TR";
    QTest::newRow("case ignored") << "german_GERMANY" << 0x0407 << "de_DE";
    QTest::newRow("unknown") << "Klingon_Space" << 0 << "";
    QTest::newRow("empty") << "" << 0 << "";
}

void TestLocaleTime::crtNames()
{
    QFETCH(QString, crtName);
    QFETCH(int, lcid);
    QFETCH(QString, posix);
    QCOMPARE(int(WinLocaleInfo::lcidOfCrtName(crtName)), lcid);
    QCOMPARE(WinLocaleInfo::posixNameOf(quint16(lcid)), posix);
    // The names are compared in lower case because the case-ignored row spells its name
    // differently from the table.
    if (lcid)
        QCOMPARE(WinLocaleInfo::crtNameOf(quint16(lcid)).toLower(), crtName.toLower());
}

// Picture letters convert as follows: dddd to %A, ddd to %a, MMMM to %B, MMM to %b, d to %-d, yyyy
// to %Y, yy to %y and y to %-y. Quoted text is copied, with '' giving one quote and % doubled. The
// era letters g are dropped while their following space stays, and an unterminated quote runs to
// the end.
void TestLocaleTime::pictureToPosix_data()
{
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QByteArray>("pattern");
    QTest::newRow("en-US long") << "dddd, MMMM d, yyyy" << QByteArray("%A, %B %-d, %Y");
    QTest::newRow("quoted literals") << QString::fromUtf8("yyyy'年'M'月'd'日'") << QString::fromUtf8("%Y年%-m月%-d日").toUtf8();
    QTest::newRow("short forms") << "ddd MMM yy y" << QByteArray("%a %b %y %-y");
    QTest::newRow("doubled quote") << "d 'o''clock'" << QByteArray("%-d o'clock");
    QTest::newRow("percent literal") << "'100%' dd" << QByteArray("100%% %d");
    QTest::newRow("era dropped") << "gg yyyy" << QByteArray(" %Y");
    QTest::newRow("unterminated quote") << "d 'abc" << QByteArray("%-d abc");
}

void TestLocaleTime::pictureToPosix()
{
    QFETCH(QString, picture);
    QFETCH(QByteArray, pattern);
    QCOMPARE(LocaleTimeText::pictureToPosix(picture), pattern);
}

// The # flag on a numeric conversion becomes the POSIX - flag, and on a name it is dropped. %#x
// expands to the id's long date picture, and %#c to that picture plus ", %X". %c becomes "%x %X"
// and %z becomes %Z. An unknown conversion, a trailing %, or % followed only by # is rejected with
// an empty array.
void TestLocaleTime::posixPattern_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("lcid");
    QTest::addColumn<QByteArray>("posix"); // empty: rejected
    QTest::newRow("plain") << "%Y-%m-%d %H:%M:%S" << 0x0409 << QByteArray("%Y-%m-%d %H:%M:%S");
    QTest::newRow("no leading zeros") << "%#d.%#m.%#y %#H:%#M" << 0x0409 << QByteArray("%-d.%-m.%-y %-H:%-M");
    QTest::newRow("flag ignored") << "%#A %#B %#p" << 0x0409 << QByteArray("%A %B %p");
    QTest::newRow("long date en") << "%#x" << 0x0409 << QByteArray("%A, %B %-d, %Y");
    QTest::newRow("long date de") << "%#x" << 0x0407 << QByteArray("%A, %-d. %B %Y");
    QTest::newRow("long date and time") << "%#c" << 0x0409 << QByteArray("%A, %B %-d, %Y, %X");
    QTest::newRow("short date and time") << "%c" << 0x0409 << QByteArray("%x %X");
    QTest::newRow("zone") << "%z" << 0x0409 << QByteArray("%Z");
    QTest::newRow("percent") << "100%%" << 0x0409 << QByteArray("100%%");
    QTest::newRow("unknown conversion") << "%Q" << 0x0409 << QByteArray();
    QTest::newRow("lone percent") << "%Y%" << 0x0409 << QByteArray();
    QTest::newRow("lone flag") << "%#" << 0x0409 << QByteArray();
}

void TestLocaleTime::posixPattern()
{
    QFETCH(QString, pattern);
    QFETCH(int, lcid);
    QFETCH(QByteArray, posix);
    QCOMPARE(LocaleTimeText::toPosixPattern(pattern, quint16(lcid)), posix);
}

// Accepted times run from 0 to 32535215999, the last second of 3000. Both -1 and 32535216000 give
// an empty string. Output is limited by length: 95 x plus 2024 gives 99 characters and works,
// while 96 x plus 2024 gives 100 characters and yields an empty string.
void TestLocaleTime::formatInCLocale_data()
{
    QTest::addColumn<qint64>("time");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("expected");
    QTest::newRow("epoch") << qint64(0) << "%Y-%m-%d %H:%M:%S" << "1970-01-01 00:00:00";
    QTest::newRow("long date") << Thursday << "%#x" << "Thursday, March 14, 2024";
    QTest::newRow("long date and time") << Thursday << "%#c" << "Thursday, March 14, 2024, 09:05:07";
    QTest::newRow("short date and time") << Thursday << "%c" << "03/14/24 09:05:07";
    QTest::newRow("no leading zeros") << Thursday << "%#d.%#m. %#H:%M" << "14.3. 9:05";
    QTest::newRow("names") << Thursday << "%a %A %b %B %p" << "Thu Thursday Mar March AM";
    QTest::newRow("utf-8 literals") << Thursday << QString::fromUtf8("%Y年%#m月%#d日") << QString::fromUtf8("2024年3月14日");
    QTest::newRow("percent") << Thursday << "%%%Y" << "%2024";
    QTest::newRow("empty pattern") << Thursday << "" << "";
    QTest::newRow("invalid conversion") << Thursday << "%Q" << "";
    QTest::newRow("before 1970") << qint64(-1) << "%Y" << "";
    QTest::newRow("last second of 3000") << qint64(32535215999) << "%Y-%m-%d" << "3000-12-31";
    QTest::newRow("after 3000") << qint64(32535216000) << "%Y" << "";
    QTest::newRow("99 characters") << Thursday << QString(95, QLatin1Char('x')) + "%Y" << QString(95, QLatin1Char('x')) + "2024";
    QTest::newRow("100 characters") << Thursday << QString(96, QLatin1Char('x')) + "%Y" << "";
}

void TestLocaleTime::formatInCLocale()
{
    QFETCH(qint64, time);
    QFETCH(QString, pattern);
    QFETCH(QString, expected);
    // A name no library language has formats in the C locale.
    QCOMPARE(LocaleTimeText::format(time, pattern, "Klingon_Space"), expected);
}

// This only makes sense where de_DE is missing, and both common spellings of the UTF-8 name are
// checked. The effective name then starts with C, and the day and month names come out in English.
void TestLocaleTime::missingLocaleFallsBackToC()
{
    if (installed("de_DE.UTF-8") || installed("de_DE.utf8"))
        TAVRO_MACHINE_SKIP("de_DE is installed here");
    QVERIFY(LocaleTimeText::effectiveLocaleName("German_Germany").startsWith("C"));
    QCOMPARE(LocaleTimeText::format(Thursday, "%A %#x", "German_Germany"), QString("Thursday Thursday, March 14, 2024"));
}

// With en_US.UTF-8 installed, the effective name is exactly that locale and its names and AM
// marker are used.
void TestLocaleTime::installedLocaleIsUsed()
{
    if (!installed("en_US.UTF-8"))
        TAVRO_MACHINE_SKIP("en_US.UTF-8 is not installed here");
    QCOMPARE(LocaleTimeText::effectiveLocaleName("English_United States"), QString("en_US.UTF-8"));
    QCOMPARE(LocaleTimeText::format(Thursday, "%#x %p", "English_United States"), QString("Thursday, March 14, 2024 AM"));
}

QTEST_GUILESS_MAIN(TestLocaleTime)
#include "tst_localetime.moc"
