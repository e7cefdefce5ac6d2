// The meter of a reply's normal form and its maps: the work held to its
// limit at the charge that passes it, the clock looked at as the work grows,
// and maps keyed by the process that keep every key findable however they
// grow and lose entries.

#include "keyedmap.h"
#include "replymeter.h"
#include "siphash.h"

#include <QProcess>
#include <QtTest>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace SoapReplyForm;
using Clock = std::chrono::steady_clock;

// The test's key of the maps: 00 01 .. 0f.
const SipHash::Key &testKey()
{
    static const SipHash::Key key = [] {
        unsigned char bytes[16];
        for (int i = 0; i < 16; ++i)
            bytes[i] = static_cast<unsigned char>(i);
        return SipHash::keyOf(bytes);
    }();
    return key;
}

Limits keyed(const SipHash::Key &key = testKey())
{
    Limits limits;
    limits.mapKey = &key;
    return limits;
}

// The slot a key hashes to among `size` slots (a power of two).
std::size_t home(const std::string &key, std::size_t size, const SipHash::Key &k = testKey())
{
    return std::size_t(SipHash::hash(k, key.data(), key.size())) & (size - 1);
}

// `count` keys of one length, none of them in `taken`, whose slot among
// `size` is `at`.
std::vector<std::string> keysAt(std::size_t at, std::size_t size, int count, std::vector<std::string> *taken = nullptr)
{
    std::vector<std::string> keys;
    for (int i = 1000; int(keys.size()) < count; ++i) {
        const std::string key = "k" + std::to_string(i);
        if (home(key, size) != at)
            continue;
        if (taken && std::find(taken->begin(), taken->end(), key) != taken->end())
            continue;
        keys.push_back(key);
        if (taken)
            taken->push_back(key);
    }
    return keys;
}

// The work a call costs: the meter's work after it, less that before.
template <typename Call>
std::size_t cost(Meter &meter, Call &&call)
{
    const std::size_t before = meter.work();
    call();
    return meter.work() - before;
}

// A clock the test sets, and the work the meter had at each look.
Clock::time_point g_now;
const Meter *g_meter = nullptr;
std::vector<std::size_t> g_looks;

Clock::time_point testClock()
{
    g_looks.push_back(g_meter ? g_meter->work() : 0);
    return g_now;
}

} // namespace

class TestReplyMeter : public QObject
{
    Q_OBJECT
private slots:
    void limit_data();
    void limit();
    void heldBytes();
    void deadlinePassesMidWork_data();
    void deadlinePassesMidWork();
    void keyOfTheProcess();
    void mapCharges();
    void growthCharges();
    void eraseKeepsChains_data();
    void eraseKeepsChains();
    void eraseAfterGrowth_data();
    void eraseAfterGrowth();
};

void TestReplyMeter::limit_data()
{
    QTest::addColumn<QList<int>>("charges");
    QTest::addColumn<int>("maxWork");
    // The charge the meter stops at (-1: none), and the work then: the
    // charge that would pass the limit is not counted.
    QTest::addColumn<int>("stopsAt");
    QTest::addColumn<int>("work");

    const QList<int> fives{5, 5, 5};
    QTest::newRow("under the limit") << fives << 16 << -1 << 15;
    QTest::newRow("at the limit") << fives << 15 << -1 << 15;
    QTest::newRow("a unit short: the last charge") << fives << 14 << 2 << 10;
    QTest::newRow("passed by the second charge") << fives << 9 << 1 << 5;
    QTest::newRow("passed by the first") << fives << 4 << 0 << 0;
    QTest::newRow("a large charge past it, at once") << QList<int>{1, 100000, 1} << 10 << 1 << 1;
    QTest::newRow("nothing allowed, nothing charged") << QList<int>{0, 0} << 0 << -1 << 0;
    QTest::newRow("nothing allowed") << QList<int>{0, 1} << 0 << 1 << 0;
    // Charges that pass the clock's looks are counted whole at each look.
    QTest::newRow("charges past the clock's looks") << QList<int>{70000, 70000, 5} << 1000000 << -1 << 140005;
    QTest::newRow("a charge to the limit at a look") << QList<int>{65535, 1} << 65536 << -1 << 65536;
}

// The work stops at the charge that would pass the limit, before it is
// counted: not before it, not some charges later, never past the limit.
void TestReplyMeter::limit()
{
    QFETCH(QList<int>, charges);
    QFETCH(int, maxWork);
    QFETCH(int, stopsAt);
    QFETCH(int, work);

    Limits limits;
    limits.maxWork = std::size_t(maxWork);
    Meter meter(limits);
    int stopped = -1;
    for (int i = 0; i < charges.size() && stopped < 0; ++i) {
        try {
            meter.charge(std::size_t(charges[i]));
        } catch (const Stopped &) {
            stopped = i;
        }
    }
    QCOMPARE(stopped, stopsAt);
    QCOMPARE(meter.work(), std::size_t(work));
    QCOMPARE(meter.error(), stopsAt < 0 ? 0 : int(SOAP_EOM));
}

void TestReplyMeter::heldBytes()
{
    Limits limits;
    limits.maxBytes = 1000;
    Meter meter(limits);
    meter.hold(1000);
    QCOMPARE(meter.error(), 0);
    QVERIFY_EXCEPTION_THROWN(meter.hold(1001), Stopped);
    QCOMPARE(meter.error(), int(SOAP_EOM));
    QCOMPARE(meter.work(), std::size_t(0));
}

void TestReplyMeter::deadlinePassesMidWork_data()
{
    QTest::addColumn<int>("step");
    // The work done when the clock passes the deadline.
    QTest::addColumn<int>("passesAt");

    QTest::newRow("before the first look") << 1 << 10;
    QTest::newRow("between the first look and the second") << 1 << int(ClockWork) + 100;
    QTest::newRow("after a few looks") << 1 << 3 * int(ClockWork) + 1;
    QTest::newRow("charges that do not fall on the looks") << 1000 << 2 * int(ClockWork) + 7000;
}

// The clock is looked at every ClockWork units of work: a deadline that
// passes during the work stops it at the next look, not at the first look
// nor never.
void TestReplyMeter::deadlinePassesMidWork()
{
    QFETCH(int, step);
    QFETCH(int, passesAt);

    Limits limits;
    g_now = Clock::time_point();
    limits.deadline = g_now + std::chrono::seconds(1);
    limits.now = testClock;
    Meter meter(limits);
    g_meter = &meter;
    g_looks.clear();
    bool stopped = false;
    std::size_t passed = 0;
    while (!stopped && meter.work() < 100 * ClockWork) {
        if (!passed && meter.work() >= std::size_t(passesAt)) {
            passed = meter.work();
            g_now = limits.deadline;
        }
        try {
            meter.charge(std::size_t(step));
        } catch (const Stopped &) {
            stopped = true;
        }
    }
    g_meter = nullptr;
    QVERIFY2(stopped, "the deadline passed and the work went on");
    QCOMPARE(meter.error(), int(SOAP_EOF));
    // Stopped at a look, the first after the deadline passed.
    QVERIFY(!g_looks.empty());
    QCOMPARE(g_looks.back(), meter.work());
    QVERIFY(g_looks.back() > passed);
    if (g_looks.size() > 1)
        QVERIFY(g_looks[g_looks.size() - 2] <= passed);
    // Every ClockWork units, to the charge that reaches it.
    QVERIFY(g_looks.front() >= ClockWork && g_looks.front() < ClockWork + std::size_t(step));
    for (std::size_t i = 1; i < g_looks.size(); ++i) {
        const std::size_t between = g_looks[i] - g_looks[i - 1];
        QVERIFY2(between >= ClockWork && between < ClockWork + std::size_t(step),
                 qPrintable(QString("looks %1 units apart").arg(between)));
    }
}

// The maps' key is the process's own: neither zero nor the same in another
// process, and a map hashes with its meter's.
void TestReplyMeter::keyOfTheProcess()
{
    const SipHash::Key &own = SipHash::processKey();
    QVERIFY(own.k0 || own.k1);
    const Limits limits;
    const Meter meter(limits);
    QCOMPARE(meter.key().k0, own.k0);
    QCOMPARE(meter.key().k1, own.k1);
    const Limits keyedLimits = keyed();
    QCOMPARE(Meter(keyedLimits).key().k0, testKey().k0);

    QProcess other;
    other.start(QCoreApplication::applicationFilePath(), {"--process-key"});
    QVERIFY(other.waitForFinished());
    QCOMPARE(other.exitCode(), 0);
    const QByteArray printed = other.readAllStandardOutput().trimmed();
    char mine[64];
    std::snprintf(mine, sizeof mine, "%016llx %016llx", static_cast<unsigned long long>(own.k0),
                  static_cast<unsigned long long>(own.k1));
    QCOMPARE(printed.size(), 33);
    QVERIFY2(printed != QByteArray(mine), "another process has the same key");
}

// Every byte hashed, slot probed and key compared is charged: under the
// test's key the slots are known, and so is each cost to the unit.
void TestReplyMeter::mapCharges()
{
    const Limits limits = keyed();
    Meter meter(limits);
    KeyedMap<int> map(meter);
    std::vector<std::string> taken;
    // Two keys of slot 3 of the first 16, one of slot 4, one of slot 9.
    const std::vector<std::string> three = keysAt(3, 16, 2, &taken);
    const std::string a = three[0], c = three[1], b = keysAt(4, 16, 1, &taken)[0], d = keysAt(9, 16, 1, &taken)[0];
    const std::size_t n = a.size(); // all of one length
    const std::size_t hashed = SipHash::work(n);

    QCOMPARE(cost(meter, [&] { QVERIFY(!map.find(a)); }), std::size_t(0)); // empty: nothing looked at
    // Hashed, a free slot probed, the key kept.
    QCOMPARE(cost(meter, [&] { QVERIFY(map.insert(a, 1).second); }), hashed + 1 + n);
    // Hashed, a slot probed, its key compared.
    QCOMPARE(cost(meter, [&] { QVERIFY(map.find(a) && *map.find(a) == 1); }), 2 * (hashed + 1 + n));
    QCOMPARE(cost(meter, [&] { QVERIFY(!map.insert(a, 2).second); }), hashed + 1 + n);
    // A free slot at once: nothing compared.
    QCOMPARE(cost(meter, [&] { QVERIFY(!map.find(d)); }), hashed + 1);
    // Past a's slot (another hash: no key compared) to the free one after.
    QCOMPARE(cost(meter, [&] { QVERIFY(!map.find(c)); }), hashed + 2);
    QCOMPARE(cost(meter, [&] { QVERIFY(map.insert(c, 3).second); }), hashed + 2 + n);
    // b's slot is c's now: past it.
    QCOMPARE(cost(meter, [&] { QVERIFY(map.insert(b, 4).second); }), hashed + 2 + n);
    QCOMPARE(cost(meter, [&] { QVERIFY(map.find(b) && *map.find(b) == 4); }), 2 * (hashed + 2 + n));
    QCOMPARE(map.size(), std::size_t(3));
    // Changed in place: found, nothing moved.
    QCOMPARE(cost(meter, [&] { map.update(c, [](int &v) { return ++v, false; }); }), hashed + 2 + n);
    QCOMPARE(*map.find(c), 4);
    // a taken out: found, and each entry after it looked at as it moves
    // back (c to slot 3; b, at home in 4 once c left it, to slot 4).
    QCOMPARE(cost(meter, [&] { map.update(a, [](int &) { return true; }); }), hashed + 1 + n + 2);
    QCOMPARE(map.size(), std::size_t(2));
    QCOMPARE(cost(meter, [&] { QVERIFY(map.find(c)); }), hashed + 1 + n);
    QCOMPARE(cost(meter, [&] { QVERIFY(map.find(b)); }), hashed + 1 + n);
    QCOMPARE(cost(meter, [&] { QVERIFY(!map.find(a)); }), hashed + 3);
}

// Growing costs the slots let go and a probe for each entry that meets
// another where it goes.
void TestReplyMeter::growthCharges()
{
    const Limits limits = keyed();
    Meter meter(limits);
    KeyedMap<int> map(meter);
    // Eight keys in 16 slots: two of slot 0 of 32 (so of 16 too: the second
    // in slot 1), one of each slot from 2 to 7 of 16 (their slots of 32
    // apart from every other's).
    std::vector<std::string> taken;
    std::vector<std::string> keys = keysAt(0, 32, 2, &taken);
    for (std::size_t s = 2; s < 8; ++s)
        keys.push_back(keysAt(s, 16, 1, &taken)[0]);
    std::vector<std::size_t> homes;
    for (const std::string &k : keys)
        homes.push_back(home(k, 32));
    homes.push_back(1);
    std::string ninth;
    do
        ninth = keysAt(8, 16, 1, &taken)[0];
    while (std::find(homes.begin(), homes.end(), home(ninth, 32)) != homes.end());
    const std::size_t n = ninth.size();
    const std::size_t hashed = SipHash::work(n);

    QCOMPARE(cost(meter, [&] { map.insert(keys[0], 0); }), hashed + 1 + n); // 16 slots made, none let go
    QCOMPARE(cost(meter, [&] { map.insert(keys[1], 1); }), hashed + 2 + n);
    for (std::size_t i = 2; i < keys.size(); ++i)
        QCOMPARE(cost(meter, [&] { map.insert(keys[i], int(i)); }), hashed + 1 + n);
    // The ninth grows the map: 16 slots let go, the second key of slot 0
    // meets the first again, then the ninth in its own slot.
    QCOMPARE(cost(meter, [&] { map.insert(ninth, 8); }), 16 + 1 + hashed + 1 + n);
    for (std::size_t i = 0; i < keys.size(); ++i)
        QVERIFY(map.find(keys[i]) && *map.find(keys[i]) == int(i));
    QCOMPARE(cost(meter, [&] { QVERIFY(map.find(ninth)); }), hashed + 1 + n);
    QCOMPARE(cost(meter, [&] { QVERIFY(map.find(keys[1])); }), hashed + 2 + n);
}

void TestReplyMeter::eraseKeepsChains_data()
{
    // The slots among 16 of the keys inserted, in order; the one taken out.
    QTest::addColumn<QList<int>>("homes");
    QTest::addColumn<int>("erased");

    QTest::newRow("three keys of one slot, the first out") << QList<int>{5, 5, 5} << 0;
    QTest::newRow("three keys of one slot, the middle out") << QList<int>{5, 5, 5} << 1;
    QTest::newRow("an entry at home stays, the one past it moves back") << QList<int>{5, 6, 5} << 0;
    QTest::newRow("a chain run into by another") << QList<int>{5, 5, 6, 7, 5} << 1;
    QTest::newRow("over the end of the slots") << QList<int>{15, 15, 15} << 0;
    QTest::newRow("over the end, an entry at home past it") << QList<int>{15, 0, 15} << 0;
    QTest::newRow("over the end, from before it") << QList<int>{14, 15, 14, 0, 14} << 0;
}

// A key taken out leaves every other findable: the entries after it move
// back over the hole, those at their own slot stay.
void TestReplyMeter::eraseKeepsChains()
{
    QFETCH(QList<int>, homes);
    QFETCH(int, erased);

    const Limits limits = keyed();
    Meter meter(limits);
    KeyedMap<int> map(meter);
    std::vector<std::string> keys, taken;
    for (int s : homes)
        keys.push_back(keysAt(std::size_t(s), 16, 1, &taken)[0]);
    for (std::size_t i = 0; i < keys.size(); ++i)
        QVERIFY(map.insert(keys[i], int(i)).second);
    map.update(keys[std::size_t(erased)], [](int &) { return true; });
    QCOMPARE(map.size(), keys.size() - 1);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const int *v = map.find(keys[i]);
        if (int(i) == erased) {
            QVERIFY(!v);
        } else {
            QVERIFY2(v, qPrintable(QString("key %1 of slot %2 lost").arg(i).arg(homes[int(i)])));
            QCOMPARE(*v, int(i));
        }
    }
}

void TestReplyMeter::eraseAfterGrowth_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("processKey");

    QTest::newRow("prefixes bound and let go, 3 000") << 3000 << false;
    QTest::newRow("prefixes bound and let go, 3 000, the process's key") << 3000 << true;
    QTest::newRow("a few past the first growth") << 12 << false;
}

// As the form binds prefixes and lets them go: many keys in, so that the
// map grows, then out in another order and in again, every key left found
// all along.
void TestReplyMeter::eraseAfterGrowth()
{
    QFETCH(int, count);
    QFETCH(bool, processKey);

    const Limits limits = processKey ? Limits() : keyed();
    Meter meter(limits);
    KeyedMap<std::vector<uint32_t>> map(meter);
    std::vector<std::string> keys;
    for (int i = 0; i < count; ++i)
        keys.push_back("p" + std::to_string(i));
    for (std::size_t i = 0; i < keys.size(); ++i)
        map.insert(keys[i], {}).first->push_back(uint32_t(i));
    std::vector<bool> in(keys.size(), true);
    const auto check = [&] {
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const std::vector<uint32_t> *bound = map.find(keys[i]);
            if (!in[i] && bound)
                return QString("%1 found after it was let go").arg(QString::fromStdString(keys[i]));
            if (in[i] && (!bound || bound->back() != i))
                return QString("%1 lost").arg(QString::fromStdString(keys[i]));
        }
        return QString();
    };
    // Out: every third, from the last back, then every other of the rest.
    for (std::size_t i = keys.size(); i-- > 0;) {
        if (i % 3 == 0) {
            map.update(keys[i], [](std::vector<uint32_t> &bound) {
                bound.pop_back();
                return bound.empty();
            });
            in[i] = false;
        }
    }
    QString lost = check();
    QVERIFY2(lost.isEmpty(), qPrintable(lost));
    for (std::size_t i = 0; i < keys.size(); i += 2) {
        if (in[i]) {
            map.update(keys[i], [](std::vector<uint32_t> &) { return true; });
            in[i] = false;
        }
    }
    lost = check();
    QVERIFY2(lost.isEmpty(), qPrintable(lost));
    std::size_t left = 0;
    for (bool b : in)
        left += b;
    QCOMPARE(map.size(), left);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (!in[i]) {
            map.insert(keys[i], {}).first->push_back(uint32_t(i));
            in[i] = true;
        }
    }
    lost = check();
    QVERIFY2(lost.isEmpty(), qPrintable(lost));
    QCOMPARE(map.size(), keys.size());
}

// With --process-key, prints the process's key of the maps and ends: the
// test compares it with its own.
int main(int argc, char *argv[])
{
    if (argc == 2 && !std::strcmp(argv[1], "--process-key")) {
        const SipHash::Key &k = SipHash::processKey();
        std::printf("%016llx %016llx\n", static_cast<unsigned long long>(k.k0), static_cast<unsigned long long>(k.k1));
        return 0;
    }
    QCoreApplication app(argc, argv);
    TestReplyMeter test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_replymeter.moc"
