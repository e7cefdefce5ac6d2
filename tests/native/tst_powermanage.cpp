/*
 * Tests QRXPowerManage against a recording subclass of the simulated power-scheme layer, whose
 * store is a JSON file in a temporary folder made fresh for each test. init creates the Fixture,
 * each test calls use() to build a RecordingSchemes for the XP or Windows 7 path and install it as
 * the backend, and cleanup uninstalls the backend before deleting the fixture. The recorder logs
 * each scheme call by name and can make one named call fail with failCode. It also keeps the
 * execution-state flags and text buffer sizes it was given, so tests can check call counts, order
 * and byte lengths. The last tests open SimulatedPowerSchemes directly on a hand-written file to
 * check how damaged stores are handled.
 */
#include "qrxpowermanage.h"
#include "simulatedpowerschemes.h"

#include "modalboxwatcher.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

// Power schemes on the simulated layer of a temporary folder, for both
// system generations: reads, the display-off writes, the library's own
// scheme with eight times, its deletion, and failures with their box.
class TestPowerManage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void readActive_data();
    void readActive();
    void setDisplayOff_data();
    void setDisplayOff();
    void failures_data();
    void failures();
    void eightValuesTwiceCopiesOnce();
    void nameBufferSizes_data();
    void nameBufferSizes();
    void otherSystemsDoNothing();
    void deleteOwnScheme();
    void storeIsPrivateAndShared();
    void damagedStoreIsKept();
    void damagedTimeIsNotReadAsZero_data();
    void damagedTimeIsNotReadAsZero();
};

// Registers the path enum with the meta-type system so it can serve as a QTest data column and be
// read back with QFETCH.
Q_DECLARE_METATYPE(PowerSchemes::SystemPath)

namespace {

using Path = PowerSchemes::SystemPath;

// The simulation, with every call recorded and one call made to fail.
class RecordingSchemes : public SimulatedPowerSchemes
{
public:
    // Opens the simulation on the given store file for the given system generation, unchanged.
    RecordingSchemes(const QString& file, Path path)
        : SimulatedPowerSchemes(file, path)
    {
    }

    // Each overridden scheme call appends its name here in call order, before its failure is
    // decided, so a call made to fail is still counted; setThreadExecutionState is not logged
    // here.
    QStringList calls;
    // The name of the one call to fail; an empty string matches none, since every recorded name is
    // non-empty. For value writes it may also take the form "name@{GUID}", with the GUID in upper
    // case.
    QString failing;
    // Returned by a failing Windows 7 call and reported by lastError() after a failing XP call;
    // the failure tests expect the message box to show the text for this default.
    quint32 failCode = PowerSchemes::ErrorAccessDenied;
    // Flags passed to setThreadExecutionState, in order; each call is still forwarded to the
    // simulation.
    QList<quint32> executionStates;
    // Byte sizes given to the name and description writes, appended before the failure check, so a
    // write made to fail is recorded too.
    QList<quint32> textBufferSizes;

    int count(const QString& call) const { return calls.count(call); }

    // The && short-circuits, so a call made to fail never reaches the simulation and leaves the
    // store untouched.
    bool getActivePwrScheme(uint* index) override
    {
        return xp("getActivePwrScheme") && SimulatedPowerSchemes::getActivePwrScheme(index);
    }
    bool readPwrScheme(uint index, PowerSchemes::XpPolicy* policy) override
    {
        return xp("readPwrScheme") && SimulatedPowerSchemes::readPwrScheme(index, policy);
    }
    bool writePwrScheme(uint* index, const QString& name, const QString& description,
                        const PowerSchemes::XpPolicy& policy) override
    {
        return xp("writePwrScheme") && SimulatedPowerSchemes::writePwrScheme(index, name, description, policy);
    }
    bool setActivePwrScheme(uint index, const PowerSchemes::GlobalPolicy* global,
                            const PowerSchemes::XpPolicy* policy) override
    {
        return xp("setActivePwrScheme") && SimulatedPowerSchemes::setActivePwrScheme(index, global, policy);
    }
    // m_xpFailed is set by the most recent XP call only, so failCode is reported just after a
    // failed XP call; after a successful one the simulation's own error is reported.
    quint32 lastError() const override
    {
        return m_xpFailed ? failCode : SimulatedPowerSchemes::lastError();
    }
    // The Windows 7 calls return a status code; win7() either returns failCode without running the
    // lambda or returns whatever the real call returns.
    quint32 powerGetActiveScheme(QUuid* scheme) override
    {
        return win7("powerGetActiveScheme", [&] { return SimulatedPowerSchemes::powerGetActiveScheme(scheme); });
    }
    quint32 powerWriteACValueIndex(const QUuid& s, const QUuid& g, const QUuid& k, quint32 v) override
    {
        // Passes the setting GUID so a test can fail the write of one setting while the other
        // value writes succeed.
        return win7("powerWriteACValueIndex",
                    [&] { return SimulatedPowerSchemes::powerWriteACValueIndex(s, g, k, v); }, k);
    }
    quint32 powerWriteDCValueIndex(const QUuid& s, const QUuid& g, const QUuid& k, quint32 v) override
    {
        return win7("powerWriteDCValueIndex",
                    [&] { return SimulatedPowerSchemes::powerWriteDCValueIndex(s, g, k, v); }, k);
    }
    quint32 powerDuplicateScheme(const QUuid& source, QUuid* destination) override
    {
        return win7("powerDuplicateScheme",
                    [&] { return SimulatedPowerSchemes::powerDuplicateScheme(source, destination); });
    }
    quint32 powerDeleteScheme(const QUuid& scheme) override
    {
        return win7("powerDeleteScheme", [&] { return SimulatedPowerSchemes::powerDeleteScheme(scheme); });
    }
    quint32 powerSetActiveScheme(const QUuid& scheme) override
    {
        return win7("powerSetActiveScheme", [&] { return SimulatedPowerSchemes::powerSetActiveScheme(scheme); });
    }
    quint32 powerWriteFriendlyName(const QUuid& scheme, const ushort* buffer, quint32 size) override
    {
        textBufferSizes.append(size);
        return win7("powerWriteFriendlyName",
                    [&] { return SimulatedPowerSchemes::powerWriteFriendlyName(scheme, buffer, size); });
    }
    quint32 powerWriteDescription(const QUuid& scheme, const ushort* buffer, quint32 size) override
    {
        textBufferSizes.append(size);
        return win7("powerWriteDescription",
                    [&] { return SimulatedPowerSchemes::powerWriteDescription(scheme, buffer, size); });
    }
    quint32 setThreadExecutionState(quint32 flags) override
    {
        executionStates.append(flags);
        return SimulatedPowerSchemes::setThreadExecutionState(flags);
    }

private:
    // Records the call, then remembers whether it is the one to fail, which lastError() reads
    // afterwards.
    bool xp(const char* call)
    {
        calls.append(QLatin1String(call));
        m_xpFailed = failing == QLatin1String(call);
        return !m_xpFailed;
    }
    // A failing value write may name its setting: "powerWriteDCValueIndex@{guid}".
    template <typename F>
    quint32 win7(const char* call, F real, const QUuid& setting = QUuid())
    {
        calls.append(QLatin1String(call));
        const QString name = QLatin1String(call);
        // For example, a DC write of setting G fails when failing is the bare
        // "powerWriteDCValueIndex", or that name plus '@' plus G.toString().toUpper(), which is
        // the form displayOffDc() and hibernateDc() build.
        if (failing == name || failing == name + QLatin1Char('@') + setting.toString().toUpper())
            return failCode;
        return real();
    }

    bool m_xpFailed = false;
};

// The failing key that makes only the DC write of the MONTOR_GROUP_SUB_ID setting fail.
QString displayOffDc()
{
    return QStringLiteral("powerWriteDCValueIndex@") + QRXPowerManage::MONTOR_GROUP_SUB_ID.toString().toUpper();
}

// The failing key for the DC write of the hibernate setting, which the "last write fails" row
// treats as the final value write.
QString hibernateDc()
{
    return QStringLiteral("powerWriteDCValueIndex@")
           + QRXPowerManage::SLEEP_SUB_HIBERNATE_GUID.toString().toUpper();
}

bool setEight(const QString& name = QStringLiteral("Orbel"), const QString& description = QStringLiteral("Suite"))
{
    // Four AC/DC pairs; eightValuesTwiceCopiesOnce reads them back as monitor 60/30, hard disk
    // 120/90, sleep 300/200 and hibernate 900/600.
    return QRXPowerManage::SetActiveSchemeForWin7(name, description, 60, 30, 120, 90, 300, 200, 900, 600);
}

} // namespace

// Per-test state: dir holds the store file, and schemes owns the recorder, so both go away
// together when the fixture is deleted.
class Fixture
{
public:
    QTemporaryDir dir;
    QScopedPointer<RecordingSchemes> schemes;
};

// Non-null only between init and cleanup; use() dereferences it without a check.
static Fixture* g_fixture = nullptr;

static RecordingSchemes* use(Path path)
{
    // reset() deletes any recorder this test built earlier; the store sits in a "store" subfolder,
    // whose permissions storeIsPrivateAndShared checks.
    g_fixture->schemes.reset(
        new RecordingSchemes(g_fixture->dir.filePath(QStringLiteral("store/powerschemes.json")), path));
    PowerSchemes::setBackend(g_fixture->schemes.data());
    return g_fixture->schemes.data();
}

void TestPowerManage::initTestCase()
{
    // Should any call reach the default layer, it stays in a scratch folder.
    static QTemporaryDir home;
    // Static, so the folder outlives every test; it is set before any test runs.
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
}

void TestPowerManage::init()
{
    // A new fixture per test gives each test an empty temporary folder, so no test sees another
    // test's store.
    g_fixture = new Fixture;
    QVERIFY(g_fixture->dir.isValid());
}

void TestPowerManage::cleanup()
{
    // Cleared before the fixture is deleted, so the backend is never left pointing at a deleted
    // recorder.
    PowerSchemes::setBackend(nullptr);
    delete g_fixture;
    g_fixture = nullptr;
}

void TestPowerManage::readActive_data()
{
    QTest::addColumn<Path>("path");
    QTest::addColumn<QString>("failing");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("ac");
    QTest::addColumn<int>("dc");
    // A failing row expects false with both outputs set to 0; the reader starts them at 7 to show
    // they were overwritten.
    QTest::newRow("xp") << Path::WindowsXp << QString() << true << 1200 << 300;
    QTest::newRow("windows 7: balanced") << Path::Windows7 << QString() << true << 600 << 300;
    QTest::newRow("xp: record unreadable") << Path::WindowsXp << "readPwrScheme" << false << 0 << 0;
    QTest::newRow("windows 7: no active scheme") << Path::Windows7 << "powerGetActiveScheme" << false << 0 << 0;
}

void TestPowerManage::readActive()
{
    QFETCH(Path, path);
    QFETCH(QString, failing);
    QFETCH(bool, ok);
    QFETCH(int, ac);
    QFETCH(int, dc);
    use(path)->failing = failing;
    unsigned long gotAc = 7;
    unsigned long gotDc = 7;
    // The Windows 7 reader also serves the XP path, as the "xp" row shows with the XP times
    // 1200/300.
    QCOMPARE(QRXPowerManage::GetActiveSchemeForWin7(gotAc, gotDc), ok);
    QCOMPARE(gotAc, static_cast<unsigned long>(ac));
    QCOMPARE(gotDc, static_cast<unsigned long>(dc));
}

void TestPowerManage::setDisplayOff_data()
{
    QTest::addColumn<Path>("path");
    QTest::addColumn<bool>("viaWin7Call");
    QTest::addColumn<int>("ac");
    QTest::addColumn<int>("dc");
    // Counts writePwrScheme plus the AC and DC value writes: an XP change is one record write, a
    // Windows 7 change is one AC write and one DC write.
    QTest::addColumn<int>("schemeWrites");

    QTest::newRow("xp: new times") << Path::WindowsXp << false << 60 << 30 << 1;
    // 1200/300 are the times readActive finds on the XP path, so asking for them again must write
    // nothing.
    QTest::newRow("xp: already equal writes nothing") << Path::WindowsXp << false << 1200 << 300 << 0;
    // On an XP system the Windows 7 entry point still ends in a single XP record write.
    QTest::newRow("xp system through the windows 7 call") << Path::WindowsXp << true << 60 << 30 << 1;
    QTest::newRow("windows 7: new times") << Path::Windows7 << true << 60 << 30 << 2;
}

void TestPowerManage::setDisplayOff()
{
    QFETCH(Path, path);
    QFETCH(bool, viaWin7Call);
    QFETCH(int, ac);
    QFETCH(int, dc);
    QFETCH(int, schemeWrites);
    RecordingSchemes* s = use(path);
    ModalBoxWatcher watcher;

    const bool ok = viaWin7Call
                        ? QRXPowerManage::SetActiveSchemeForWin7(QStringLiteral("Orbel"), QString(), ac, dc)
                        : QRXPowerManage::SetActiveSchemeForXP(QStringLiteral("Orbel"), QString(), ac, dc);
    QVERIFY(ok);
    const int writes = s->count(QStringLiteral("writePwrScheme")) + s->count(QStringLiteral("powerWriteACValueIndex"))
                       + s->count(QStringLiteral("powerWriteDCValueIndex"));
    QCOMPARE(writes, schemeWrites);
    if (path == Path::WindowsXp && schemeWrites > 0) {
        // Raised only around the activation.
        QCOMPARE(s->executionStates, (QList<quint32>{ 0x80000003u, 0x80000000u }));
        uint active = 0;
        QVERIFY(s->getActivePwrScheme(&active));
        // After an XP write, the test expects the active XP scheme index to be 10.
        QCOMPARE(active, 10u);
    }
    // Without a write, the execution state is not touched at all.
    if (schemeWrites == 0)
        QVERIFY(s->executionStates.isEmpty());

    unsigned long gotAc = 0;
    unsigned long gotDc = 0;
    QVERIFY(QRXPowerManage::GetActiveSchemeForWin7(gotAc, gotDc));
    QCOMPARE(gotAc, static_cast<unsigned long>(ac));
    QCOMPARE(gotDc, static_cast<unsigned long>(dc));
    // A successful change shows no message box.
    QVERIFY(watcher.seen().isEmpty());
}

void TestPowerManage::failures_data()
{
    QTest::addColumn<Path>("path");
    QTest::addColumn<bool>("eight");
    QTest::addColumn<QString>("failing");
    // Whether exactly one activation call is expected: a failing value or name write stops before
    // activation, and a refused activation is tried once.
    QTest::addColumn<bool>("activationTried");

    QTest::newRow("xp: activation refused") << Path::WindowsXp << false << "setActivePwrScheme" << true;
    QTest::newRow("windows 7: display write fails") << Path::Windows7 << false << displayOffDc() << false;
    QTest::newRow("windows 7: activation refused") << Path::Windows7 << false << "powerSetActiveScheme" << true;
    QTest::newRow("eight values: last write fails") << Path::Windows7 << true << hibernateDc() << false;
    QTest::newRow("eight values: name not written") << Path::Windows7 << true << "powerWriteFriendlyName" << false;
    QTest::newRow("eight values: activation refused") << Path::Windows7 << true << "powerSetActiveScheme" << true;
}

void TestPowerManage::failures()
{
    QFETCH(Path, path);
    QFETCH(bool, eight);
    QFETCH(QString, failing);
    QFETCH(bool, activationTried);
    RecordingSchemes* s = use(path);
    s->failing = failing;
    ModalBoxWatcher watcher;
    // Answers the modal box, so the failing call does not block the test.
    watcher.answerMessageBox(QMessageBox::Ok);

    const bool ok = eight ? setEight() : QRXPowerManage::SetActiveSchemeForWin7(QStringLiteral("Orbel"), QString(), 60, 30);
    QVERIFY(!ok);
    QCOMPARE(watcher.seen().size(), 1);
    QCOMPARE(watcher.seen().first().title, QStringLiteral("待机设定"));
    // The box text comes from errorText for ErrorAccessDenied, the default failCode, whichever
    // call failed.
    QCOMPARE(watcher.seen().first().text, s->errorText(PowerSchemes::ErrorAccessDenied));
    const int activations = s->count(QStringLiteral("setActivePwrScheme")) + s->count(QStringLiteral("powerSetActiveScheme"));
    QCOMPARE(activations, activationTried ? 1 : 0);
    if (path == Path::WindowsXp)
        QCOMPARE(s->executionStates.last(), 0x80000000u);

    // The scheme in force is the one before the call.
    s->failing.clear();
    QUuid active;
    QCOMPARE(s->powerGetActiveScheme(&active), PowerSchemes::Success);
    QCOMPARE(active, QRXPowerManage::POWER_SAVER_GUID);
}

void TestPowerManage::eightValuesTwiceCopiesOnce()
{
    RecordingSchemes* s = use(Path::Windows7);
    QVERIFY(setEight(QStringLiteral("Orbel"), QStringLiteral("The suite's scheme")));
    QVERIFY(setEight(QStringLiteral("Orbel"), QStringLiteral("The suite's scheme")));
    // The second call reuses the scheme made by the first, so the source scheme is duplicated only
    // once.
    QCOMPARE(s->count(QStringLiteral("powerDuplicateScheme")), 1);

    QUuid active;
    QCOMPARE(s->powerGetActiveScheme(&active), PowerSchemes::Success);
    QCOMPARE(active, QRXPowerManage::GLOBAL_GUID);
    // Name and description are written to the library's own scheme, GLOBAL_GUID, which ends up
    // active.
    QCOMPARE(s->friendlyName(QRXPowerManage::GLOBAL_GUID), QStringLiteral("Orbel"));
    QCOMPARE(s->description(QRXPowerManage::GLOBAL_GUID), QStringLiteral("The suite's scheme"));

    const struct
    {
        QUuid group;
        QUuid setting;
        quint32 ac;
        quint32 dc;
    } expected[] = {
        { QRXPowerManage::MONITOR_GROUP_GUID, QRXPowerManage::MONTOR_GROUP_SUB_ID, 60, 30 },
        { QRXPowerManage::HARD_DISK_GROUP_GUID, QRXPowerManage::HARD_DISK_SUB_GUID, 120, 90 },
        { QRXPowerManage::SLEEP_GROUP_GUID, QRXPowerManage::SLEEP_SUB_GUID, 300, 200 },
        { QRXPowerManage::SLEEP_GROUP_GUID, QRXPowerManage::SLEEP_SUB_HIBERNATE_GUID, 900, 600 },
    };
    // Each setting's AC and DC values are read from the stored copy and compared to the times
    // setEight passed.
    for (const auto& e : expected) {
        quint32 ac = 0;
        quint32 dc = 0;
        QCOMPARE(s->powerReadACValueIndex(QRXPowerManage::GLOBAL_GUID, e.group, e.setting, &ac), PowerSchemes::Success);
        QCOMPARE(s->powerReadDCValueIndex(QRXPowerManage::GLOBAL_GUID, e.group, e.setting, &dc), PowerSchemes::Success);
        QCOMPARE(ac, e.ac);
        QCOMPARE(dc, e.dc);
    }
    // The Balanced scheme it was copied from is untouched.
    quint32 balancedAc = 0;
    s->powerReadACValueIndex(QRXPowerManage::POWER_SAVER_GUID, QRXPowerManage::MONITOR_GROUP_GUID,
                             QRXPowerManage::MONTOR_GROUP_SUB_ID, &balancedAc);
    // The copy's source keeps its own AC monitor time, 600, which is also the Windows 7 AC time in
    // readActive.
    QCOMPARE(balancedAc, 600u);
}

void TestPowerManage::nameBufferSizes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<quint32>("bytes");
    // The expected size is the character count plus a terminator, times two bytes: "abc" gives 4×2
    // = 8, empty gives 1×2 = 2, and four Chinese characters give 5×2 = 10.
    QTest::newRow("three characters") << QStringLiteral("abc") << 8u;
    QTest::newRow("empty") << QString() << 2u;
    QTest::newRow("chinese") << QStringLiteral("节能模式") << 10u;
}

void TestPowerManage::nameBufferSizes()
{
    QFETCH(QString, name);
    QFETCH(quint32, bytes);
    RecordingSchemes* s = use(Path::Windows7);
    QVERIFY(setEight(name, QStringLiteral("d")));
    // The name is written first, then the description "d", whose size is 2×2 = 4.
    QCOMPARE(s->textBufferSizes, (QList<quint32>{ bytes, 4u }));
    QCOMPARE(s->friendlyName(QRXPowerManage::GLOBAL_GUID), name);
}

void TestPowerManage::otherSystemsDoNothing()
{
    // On the XP path both Windows 7-only calls return true and make no scheme call at all.
    RecordingSchemes* s = use(Path::WindowsXp);
    QVERIFY(setEight());
    QVERIFY(QRXPowerManage::DelSchemeFor7());
    QVERIFY(s->calls.isEmpty());
}

void TestPowerManage::deleteOwnScheme()
{
    RecordingSchemes* s = use(Path::Windows7);
    QVERIFY(setEight());
    // Deleting puts POWER_SAVER_GUID back in force and removes the library's scheme, so a second
    // deletion returns false.
    QVERIFY(QRXPowerManage::DelSchemeFor7());
    QUuid active;
    s->powerGetActiveScheme(&active);
    QCOMPARE(active, QRXPowerManage::POWER_SAVER_GUID);
    QVERIFY(!s->hasScheme(QRXPowerManage::GLOBAL_GUID));
    // Nothing left to delete.
    QVERIFY(!QRXPowerManage::DelSchemeFor7());
}

void TestPowerManage::storeIsPrivateAndShared()
{
    use(Path::Windows7);
    QVERIFY(setEight());
    const QString file = g_fixture->dir.filePath(QStringLiteral("store/powerschemes.json"));
    // 0x0077 masks Qt's group and other permission bits, so both the file and its folder must be
    // owner-only.
    QCOMPARE(QFileInfo(file).permissions() & 0x0077, QFile::Permissions());
    QCOMPARE(QFile::permissions(QFileInfo(file).absolutePath()) & 0x0077, QFile::Permissions());

    // Another program sees the same schemes.
    SimulatedPowerSchemes other(file, Path::Windows7);
    QUuid active;
    QCOMPARE(other.powerGetActiveScheme(&active), PowerSchemes::Success);
    QCOMPARE(active, QRXPowerManage::GLOBAL_GUID);
    // The active scheme cannot be deleted.
    QCOMPARE(other.powerDeleteScheme(QRXPowerManage::GLOBAL_GUID), PowerSchemes::ErrorAccessDenied);
}

void TestPowerManage::damagedStoreIsKept()
{
    // The damaged file is written before use(), so the simulation opens it as it is.
    const QString file = g_fixture->dir.filePath(QStringLiteral("store/powerschemes.json"));
    QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("{ not json");
    }
    use(Path::Windows7);
    ModalBoxWatcher watcher;
    watcher.answerMessageBox(QMessageBox::Ok);
    // Both the write and the read fail; the read sets ac to 0, and the file keeps its exact bytes
    // instead of being replaced.
    QVERIFY(!QRXPowerManage::SetActiveSchemeForWin7(QStringLiteral("Orbel"), QString(), 60, 30));
    unsigned long ac = 1;
    unsigned long dc = 1;
    QVERIFY(!QRXPowerManage::GetActiveSchemeForWin7(ac, dc));
    QCOMPARE(ac, 0ul);
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("{ not json"));
}

void TestPowerManage::damagedTimeIsNotReadAsZero_data()
{
    QTest::addColumn<QByteArray>("pair");
    // Each row is a time pair that is not two whole numbers within 32 bits: text, too large,
    // negative, fractional, the wrong count, or null.
    QTest::newRow("text") << QByteArray("[\"600\", 300]");
    QTest::newRow("above 32 bits") << QByteArray("[1e20, 300]");
    QTest::newRow("negative") << QByteArray("[-1, 300]");
    QTest::newRow("fraction") << QByteArray("[600.5, 300]");
    QTest::newRow("one side") << QByteArray("[600]");
    QTest::newRow("three sides") << QByteArray("[600, 300, 5]");
    QTest::newRow("null") << QByteArray("null");
}

void TestPowerManage::damagedTimeIsNotReadAsZero()
{
    // A stored time that is no whole number of 32 bits reads as damage, in
    // both generations; writing one side beside it fails instead of making
    // up the other as 0 ("never"); the file keeps its bytes.
    QFETCH(QByteArray, pair);
    // Placed at the folder root and opened directly, not through the backend.
    const QString file = g_fixture->dir.filePath(QStringLiteral("powerschemes.json"));
    // One store holding the same pair twice: as the Balanced scheme's monitor setting under
    // "win7", and as the "video" pair of XP scheme 0.
    const QByteArray store = "{\"win7\": {\"active\": \"" + SimulatedPowerSchemes::BalancedScheme.toString().toUpper().toLatin1()
                             + "\", \"schemes\": {\"" + SimulatedPowerSchemes::BalancedScheme.toString().toUpper().toLatin1()
                             + "\": {\"name\": \"Balanced\", \"values\": {\""
                             + QRXPowerManage::MONITOR_GROUP_GUID.toString().toUpper().toLatin1() + "/"
                             + QRXPowerManage::MONTOR_GROUP_SUB_ID.toString().toUpper().toLatin1() + "\": " + pair
                             + "}}}},\n\"xp\": {\"active\": 0, \"schemes\": {\"0\": {\"name\": \"Desk\", \"video\": " + pair
                             + ", \"spindown\": [1, 2], \"idle\": [3, 4]}}}}";
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(store);
    }
    SimulatedPowerSchemes win7(file, Path::Windows7);
    // The sentinel 99 must survive both failing reads, showing that the output is left untouched.
    quint32 value = 99;
    QCOMPARE(win7.powerReadACValueIndex(SimulatedPowerSchemes::BalancedScheme, QRXPowerManage::MONITOR_GROUP_GUID,
                                        QRXPowerManage::MONTOR_GROUP_SUB_ID, &value),
             PowerSchemes::ErrorStoreCorrupt);
    QCOMPARE(win7.powerReadDCValueIndex(SimulatedPowerSchemes::BalancedScheme, QRXPowerManage::MONITOR_GROUP_GUID,
                                        QRXPowerManage::MONTOR_GROUP_SUB_ID, &value),
             PowerSchemes::ErrorStoreCorrupt);
    QCOMPARE(value, quint32(99));
    // Writing only the DC side fails as well, rather than rebuilding the pair with 0 on the AC
    // side.
    QCOMPARE(win7.powerWriteDCValueIndex(SimulatedPowerSchemes::BalancedScheme, QRXPowerManage::MONITOR_GROUP_GUID,
                                         QRXPowerManage::MONTOR_GROUP_SUB_ID, 5),
             PowerSchemes::ErrorStoreCorrupt);

    SimulatedPowerSchemes xp(file, Path::WindowsXp);
    PowerSchemes::XpPolicy policy;
    // The sentinel 77 shows that a failed XP read leaves the policy untouched.
    policy.idleTimeoutAc = 77;
    QVERIFY(!xp.readPwrScheme(0, &policy));
    QCOMPARE(xp.lastError(), PowerSchemes::ErrorStoreCorrupt);
    QCOMPARE(policy.idleTimeoutAc, quint32(77));

    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Neither generation rewrote the file, even after a failed write.
    QCOMPARE(f.readAll(), store);
}

QTEST_MAIN(TestPowerManage)
#include "tst_powermanage.moc"
