// Software records, their fixed text buffers, the version order and the
// names that may become folders.
#include "fixedtext.h"
#include "safepathname.h"
#include "softitem.h"
#include "softlistrows.h"
#include "versionorder.h"
#include "websoft.h"

#include <QtTest>

#include <cstring>
#include <numeric>

class TestSoftRecords : public QObject
{
    Q_OBJECT
private slots:
    void versionOrder_data();
    void versionOrder();
    void fixedTextIsBoundedAndTerminated_data();
    void fixedTextIsBoundedAndTerminated();
    void softItemFromWebSoft();
    void safePathName_data();
    void safePathName();
    void initialTicks_data();
    void initialTicks();
    void updatedFilters();
    void columnWidths();
};

// The rows show digit runs compared by numeric value, even beyond 64 bits, with equal values split
// by text, letters compared case-insensitively, digits sorting before letters, and the empty
// string below any version. For example, "V1.10" against "V1.9" compares 10 with 9 and gives 1,
// while "V1.01" against "V1.1" ties on value and then falls to text order, giving -1.
void TestSoftRecords::versionOrder_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("expected");
    QTest::newRow("V10 newer than V9") << "V10.00" << "V9.00" << 1;
    QTest::newRow("V1.10 newer than V1.9") << "V1.10" << "V1.9" << 1;
    QTest::newRow("same width: text order") << "V1.20" << "V1.19" << 1;
    QTest::newRow("equal") << "V2.00" << "V2.00" << 0;
    QTest::newRow("case is ignored") << "v2.00" << "V2.00" << 0;
    QTest::newRow("empty below any version") << "" << "V0.01" << -1;
    QTest::newRow("both empty") << "" << "" << 0;
    QTest::newRow("prefix is older") << "V2.00" << "V2.00A" << -1;
    QTest::newRow("letters after digits") << "V2.00B" << "V2.00A" << 1;
    // Twenty nines against a 1 followed by twenty zeros: the second is larger, and both exceed a
    // 64-bit integer, so the digit runs cannot be converted to integers for the comparison.
    QTest::newRow("numbers beyond 64 bits") << "V99999999999999999999" << "V100000000000000000000" << -1;
    QTest::newRow("leading zeros equal value") << "V1.01" << "V1.1" << -1; // total order, by text
    QTest::newRow("no prefix") << "10" << "9" << 1;
    QTest::newRow("digit against letter") << "V1" << "VA" << -1;
}

void TestSoftRecords::versionOrder()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, expected);
    // Each row is checked in both directions, so compareVersions must be antisymmetric and
    // versionLess must agree with its sign.
    QCOMPARE(compareVersions(a, b), expected);
    QCOMPARE(compareVersions(b, a), -expected);
    QCOMPARE(versionLess(a, b), expected < 0);
}

// The rows give what FixedText::set stores in a 260-byte buffer, at most 259 bytes plus the
// terminator, and whether it reports that the whole input fit.
void TestSoftRecords::fixedTextIsBoundedAndTerminated_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<bool>("whole");
    QTest::newRow("fits") << QByteArray("V1.00") << QByteArray("V1.00") << true;
    QTest::newRow("exactly 259") << QByteArray(259, 'a') << QByteArray(259, 'a') << true;
    QTest::newRow("260 is cut") << QByteArray(260, 'a') << QByteArray(259, 'a') << false;
    // 3-byte characters: 86 fit in 258 bytes, the 87th would need 261.
    const QByteArray han = QString(100, QChar(0x4E2D)).toUtf8();
    QTest::newRow("no split character") << han << han.left(258) << false;
    // An embedded NUL counts as not whole: only "ab" is stored and set() returns false.
    QTest::newRow("embedded NUL ends the text") << QByteArray("ab\0cd", 5) << QByteArray("ab") << false;
    QTest::newRow("empty") << QByteArray() << QByteArray() << true;
}

void TestSoftRecords::fixedTextIsBoundedAndTerminated()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, stored);
    QFETCH(bool, whole);
    char buffer[260];
    // Filling the buffer with 'x' first shows that set() clears every byte after the text, not
    // just one terminator.
    std::memset(buffer, 'x', sizeof buffer);
    QCOMPARE(FixedText::set(buffer, input), whole);
    QCOMPARE(FixedText::bytes(buffer, sizeof buffer), stored);
    for (std::size_t i = std::size_t(stored.size()); i < sizeof buffer; ++i)
        QCOMPARE(buffer[i], '\0');
    // The re-encoding round trip catches a cut made in the middle of a multi-byte character.
    QVERIFY(QString::fromUtf8(stored).toUtf8() == stored); // still valid UTF-8
}

void TestSoftRecords::softItemFromWebSoft()
{
    WebSoft soft;
    soft.softId = 42;
    FixedText::set(soft.softName, QStringLiteral("奔驰诊断"));
    FixedText::set(soft.softPackageID, QStringLiteral("BENZ"));
    soft.versionDetailId = 900;
    FixedText::set(soft.versionNo, QStringLiteral("V12.30"));
    soft.type = 1;
    soft.lanId = 1001;
    FixedText::set(soft.diagVehicleType, QStringLiteral("3"));
    FixedText::set(soft.softApplicableArea, QStringLiteral("5"));
    // The 5000-character description is cut when copied, and the item keeps 4095 characters.
    FixedText::set(soft.softDescription, QString(5000, QLatin1Char('d')));

    // With true, versionNo goes into both upgradeVersion and topVersion, versionDetailId is kept,
    // lanId becomes lang, and installedVersion stays empty.
    const SoftItem upgradable = SoftItem::fromWebSoft(soft, true);
    QCOMPARE(upgradable.softId, 42);
    QCOMPARE(FixedText::text(upgradable.softName), QStringLiteral("奔驰诊断"));
    QCOMPARE(FixedText::text(upgradable.softPackageID), QStringLiteral("BENZ"));
    QCOMPARE(FixedText::text(upgradable.upgradeVersion), QStringLiteral("V12.30"));
    QCOMPARE(FixedText::text(upgradable.topVersion), QStringLiteral("V12.30"));
    QCOMPARE(upgradable.versionDetailId, 900);
    QVERIFY(FixedText::isEmpty(upgradable.installedVersion));
    QCOMPARE(upgradable.type, 1);
    QCOMPARE(upgradable.lang, 1001);
    QCOMPARE(FixedText::text(upgradable.diagVehicleType), QStringLiteral("3"));
    QCOMPARE(FixedText::text(upgradable.softApplicableArea), QStringLiteral("5"));
    QCOMPARE(FixedText::text(upgradable.softDescription).size(), 4095);

    // The updated list keeps no version key.
    QCOMPARE(SoftItem::fromWebSoft(soft, false).versionDetailId, 0);

    // An entry the reply left mostly empty is still a whole record.
    WebSoft mobile;
    // Only the type and version are set, so the conversion must give zero ids and empty text for
    // the rest, which relies on a default WebSoft starting with those values.
    mobile.type = 2;
    FixedText::set(mobile.versionNo, QStringLiteral("V3.1"));
    const SoftItem app = SoftItem::fromWebSoft(mobile, true);
    QCOMPARE(app.softId, 0);
    QCOMPARE(app.type, 2);
    QCOMPARE(app.lang, 0);
    QVERIFY(FixedText::isEmpty(app.softPackageID));
    QVERIFY(FixedText::isEmpty(app.softDescription));
}

// Accepted names are non-empty, are not "." or "..", and contain no slash, backslash, colon or
// control character; dots inside a name are allowed.
void TestSoftRecords::safePathName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("safe");
    QTest::newRow("package id") << "BENZ_V2" << true;
    QTest::newRow("serial") << "980541000123" << true;
    QTest::newRow("dots inside") << "a..b" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("dot") << "." << false;
    QTest::newRow("dot dot") << ".." << false;
    QTest::newRow("slash") << "a/b" << false;
    QTest::newRow("parent via slash") << "../etc" << false;
    QTest::newRow("backslash") << "..\\x" << false;
    QTest::newRow("drive") << "C:" << false;
    QTest::newRow("absolute") << "/etc" << false;
    QTest::newRow("control") << QString("a\nb") << false;
}

void TestSoftRecords::safePathName()
{
    QFETCH(QString, name);
    QFETCH(bool, safe);
    QCOMPARE(isSafePathName(name), safe);
}

namespace {

// Builds a SoftItem with only its name, type and the two versions set; every other field keeps
// SoftItem's defaults.
SoftItem row(const char* name, int type, const char* installed, const char* upgrade)
{
    SoftItem item;
    FixedText::set(item.softName, QByteArray(name));
    item.type = type;
    FixedText::set(item.installedVersion, QByteArray(installed));
    FixedText::set(item.upgradeVersion, QByteArray(upgrade));
    return item;
}

ProfileSoft profileEntry(const char* name, int select, int type = 1)
{
    ProfileSoft p;
    FixedText::set(p.softName, QByteArray(name));
    p.select = select;
    p.type = type;
    return p;
}

} // namespace

// The rows show a type 2 entry always ticked for upgrade and never in the diagnostic list. A type
// 1 entry is ticked for upgrade only when its profile entry is selected and the offered version is
// newer or nothing is installed. It is ticked in the diagnostic list whenever the offered version
// is newer or nothing is installed, whatever the profile says.
void TestSoftRecords::initialTicks_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("installed");
    QTest::addColumn<QString>("upgrade");
    QTest::addColumn<int>("select"); // -1: no profile entry of that name
    QTest::addColumn<bool>("upgradableTick");
    QTest::addColumn<bool>("diagTick");
    QTest::newRow("public always") << 2 << "V5.0" << "V1.0" << -1 << true << false;
    QTest::newRow("selected, older") << 1 << "V1.00" << "V2.00" << 1 << true << true;
    QTest::newRow("selected, equal") << 1 << "V2.00" << "V2.00" << 1 << false << false;
    QTest::newRow("selected, none installed") << 1 << "" << "V2.00" << 1 << true << true;
    QTest::newRow("not selected") << 1 << "V1.00" << "V2.00" << 0 << false << true;
    QTest::newRow("no profile entry") << 1 << "V1.00" << "V2.00" << -1 << false << true;
    // Checks the numeric order: in plain text order "V9.00" would sort after "V10.00".
    QTest::newRow("V9 older than V10") << 1 << "V9.00" << "V10.00" << 1 << true << true;
    QTest::newRow("lower-case v") << 1 << "v1.00" << "V2.00" << 1 << true << true;
}

void TestSoftRecords::initialTicks()
{
    QFETCH(int, type);
    QFETCH(QString, installed);
    QFETCH(QString, upgrade);
    QFETCH(int, select);
    QFETCH(bool, upgradableTick);
    QFETCH(bool, diagTick);
    const SoftItem item = row("Audi", type, installed.toUtf8().constData(), upgrade.toUtf8().constData());
    // The decoy entries differ only by a trailing space or by case and must not match, so name
    // matching is exact.
    QList<ProfileSoft> profile{ profileEntry("Audi ", 1), profileEntry("audi", 1) }; // other names
    if (select >= 0) {
        profile.append(profileEntry("Audi", select));
        profile.append(profileEntry("Audi", select ? 0 : 1)); // only the first equal name counts
    }
    QCOMPARE(SoftListRows::initialTickUpgradable(item, profile), upgradableTick);
    QCOMPARE(SoftListRows::initialTickDiag(item), diagTick);
}

void TestSoftRecords::updatedFilters()
{
    // Rows of types 1, 2 and 3: the public filter keeps both types 2 and 3, the diagnostic filter
    // keeps only type 1, and both keep the original order.
    const QList<SoftItem> updated{ row("D1", 1, "V1", "V1"), row("D2", 1, "V1", "V1"), row("P1", 2, "V1", "V1"),
                                   row("C1", 3, "V1", "V1") };
    auto names = [](const QList<SoftItem>& rows) {
        QStringList n;
        for (const SoftItem& r : rows)
            n << FixedText::text(r.softName);
        return n;
    };
    QCOMPARE(names(SoftListRows::filterUpdated(updated, SoftListRows::AllUpdated)),
             QStringList({ "D1", "D2", "P1", "C1" }));
    QCOMPARE(names(SoftListRows::filterUpdated(updated, SoftListRows::PublicUpdated)), QStringList({ "P1", "C1" }));
    QCOMPARE(names(SoftListRows::filterUpdated(updated, SoftListRows::DiagUpdated)), QStringList({ "D1", "D2" }));
    // A toggle leaves a type 2 row alone and acts on a type 1 row.
    QVERIFY(!SoftListRows::toggleTouches(row("P1", 2, "", "")));
    QVERIFY(SoftListRows::toggleTouches(row("D1", 1, "", "")));
}

void TestSoftRecords::columnWidths()
{
    // Every column layout is given in units that add up to exactly 1024.
    for (const QVector<int>& units : { SoftListRows::upgradableUnits(), SoftListRows::updatedUnitsAtSetup(),
                                       SoftListRows::updatedUnitsFilled(), SoftListRows::diagUnitsAtSetup(),
                                       SoftListRows::diagUnitsFilled() })
        QCOMPARE(std::accumulate(units.begin(), units.end(), 0), 1024);
    // The expected widths for an 800-pixel list add up to 803, not 800, so the columns are not
    // forced to fill the exact total.
    QCOMPARE(SoftListRows::columnWidths(800, SoftListRows::upgradableUnits()),
             QVector<int>({ 47, 47, 47, 191, 157, 157, 157 }));
    // Zero units still give a 1-pixel column, so no column disappears.
    QCOMPARE(SoftListRows::columnWidth(0, 200), 1);
}

QTEST_APPLESS_MAIN(TestSoftRecords)
#include "tst_softrecords.moc"
