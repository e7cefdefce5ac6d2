// The power-scheme store (SimulatedPowerSchemes' powerschemes.json) read
// from disk. A file that is no JSON object fails every call as damaged and
// keeps its bytes. In a readable one a read answers exactly the stored
// whole number or fails (never an invented 0); writing a value read back
// reads back the same and changes nothing else (no side set to 0).
#include "fuzzsupport.h"
#include "simulatedpowerschemes.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <cstring>

namespace {

using P = PowerSchemes;

const QUuid DisplayGroup(QStringLiteral("{7516B95F-F776-4464-8C53-06167F40CC99}"));
const QUuid DisplayOff(QStringLiteral("{3C0BC021-C8A8-4E07-A973-6B14CBCB2B7E}"));
const QUuid SleepGroup(QStringLiteral("{238C9FA8-0AAD-41ED-83F4-97BE242C8F20}"));
const QUuid Standby(QStringLiteral("{29F6C1DB-86DA-48C5-9FDB-F2B67B1F44DA}"));

QString key(const QUuid& id) { return id.toString(QUuid::WithBraces).toUpper(); }

QJsonObject storedObject(const QString& path)
{
    return QJsonDocument::fromJson(Fuzz::readFile(path)).object();
}

// A stored time as the reader may answer it: a whole number of 32 bits.
bool wholeTime(const QJsonValue& v, quint32* out)
{
    if (!v.isDouble())
        return false;
    const double d = v.toDouble();
    if (!(d >= 0 && d <= 4294967295.0) || std::floor(d) != d)
        return false;
    *out = quint32(d);
    return true;
}

// The stored pair of a Windows 7 setting; both sides must be times for the
// pair to be readable.
QJsonValue win7Pair(const QJsonObject& store, const QUuid& scheme, const QString& setting)
{
    return store.value("win7").toObject().value("schemes").toObject().value(key(scheme)).toObject().value("values")
        .toObject().value(setting);
}

bool readablePair(const QJsonValue& pair, quint32* ac, quint32* dc)
{
    const QJsonArray a = pair.toArray();
    return pair.isArray() && a.size() == 2 && wholeTime(a.at(0), ac) && wholeTime(a.at(1), dc);
}

void checkWin7Setting(SimulatedPowerSchemes& s, const QString& file, const QUuid& scheme, const QUuid& group,
                      const QUuid& setting)
{
    const QString settingKey = key(group) + QLatin1Char('/') + key(setting);
    const QJsonObject before = storedObject(file);
    const QJsonValue pair = win7Pair(before, scheme, settingKey);
    quint32 storedAc = 0, storedDc = 0;
    const bool readable = readablePair(pair, &storedAc, &storedDc);

    quint32 ac = 0, dc = 0;
    const quint32 rAc = s.powerReadACValueIndex(scheme, group, setting, &ac);
    const quint32 rDc = s.powerReadDCValueIndex(scheme, group, setting, &dc);
    // A read answers the stored number or fails; a readable pair reads.
    if (rAc == P::Success)
        FUZZ_CHECK(readable && ac == storedAc);
    if (rDc == P::Success)
        FUZZ_CHECK(readable && dc == storedDc);
    if (readable) {
        FUZZ_CHECK(rAc == P::Success && rDc == P::Success);
    } else {
        // A damaged value is no value: writing one side must not make up
        // the other as 0.
        if (!pair.isUndefined()) {
            FUZZ_CHECK(rAc != P::Success && rDc != P::Success);
            FUZZ_CHECK(s.powerWriteACValueIndex(scheme, group, setting, 7) != P::Success);
            FUZZ_CHECK(storedObject(file) == before);
        }
        return;
    }

    // Round trip: the value written back reads back, nothing else changes.
    FUZZ_CHECK(s.powerWriteACValueIndex(scheme, group, setting, ac) == P::Success);
    FUZZ_CHECK(s.powerWriteDCValueIndex(scheme, group, setting, dc + 1) == P::Success);
    quint32 ac2 = 0, dc2 = 0;
    FUZZ_CHECK(s.powerReadACValueIndex(scheme, group, setting, &ac2) == P::Success && ac2 == ac);
    FUZZ_CHECK(s.powerReadDCValueIndex(scheme, group, setting, &dc2) == P::Success && dc2 == dc + 1);
    FUZZ_CHECK(s.powerWriteDCValueIndex(scheme, group, setting, dc) == P::Success);
    const QJsonObject after = storedObject(file);
    FUZZ_CHECK(win7Pair(after, scheme, settingKey) == QJsonArray({ double(ac), double(dc) }));
    FUZZ_CHECK(after == before || pair.toArray() != QJsonArray({ double(ac), double(dc) }));
}

void checkXp(SimulatedPowerSchemes& s, const QString& file)
{
    uint index = 0;
    if (!s.getActivePwrScheme(&index))
        return;
    const QJsonObject before = storedObject(file);
    const QJsonObject scheme =
        before.value("xp").toObject().value("schemes").toObject().value(QString::number(index)).toObject();
    P::XpPolicy policy;
    const bool read = s.readPwrScheme(index, &policy);
    quint32 v[6];
    const bool readable = readablePair(scheme.value("video"), &v[0], &v[1])
                          && readablePair(scheme.value("spindown"), &v[2], &v[3])
                          && readablePair(scheme.value("idle"), &v[4], &v[5]);
    if (!read) {
        FUZZ_CHECK(!readable);
        return;
    }
    FUZZ_CHECK(readable);
    FUZZ_CHECK(policy.videoTimeoutAc == v[0] && policy.videoTimeoutDc == v[1] && policy.spindownTimeoutAc == v[2]
               && policy.spindownTimeoutDc == v[3] && policy.idleTimeoutAc == v[4] && policy.idleTimeoutDc == v[5]);
    // Activating it with the policy read stores the same policy.
    FUZZ_CHECK(s.setActivePwrScheme(index, nullptr, &policy));
    P::XpPolicy again;
    FUZZ_CHECK(s.readPwrScheme(index, &again));
    FUZZ_CHECK(std::memcmp(&again, &policy, sizeof policy) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::app();
    // Every call writes the store atomically (with a sync to disk): in
    // memory when the system has a tmpfs, so that runs are not disk-bound.
    static QTemporaryDir dir(QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                                 ? QStringLiteral("/dev/shm/fuzz_powerschemes-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/fuzz_powerschemes-XXXXXX"));
    const QString file = dir.filePath(QStringLiteral("powerschemes.json"));
    const QByteArray input = Fuzz::bytes(data, size);
    FUZZ_CHECK(Fuzz::writeFile(file, input));
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(input, &error);
    const bool readable = error.error == QJsonParseError::NoError && doc.isObject();

    SimulatedPowerSchemes win7(file, P::SystemPath::Windows7);
    SimulatedPowerSchemes xp(file, P::SystemPath::WindowsXp);
    if (!readable) {
        // Every call fails as damaged; the file keeps its bytes.
        QUuid active;
        FUZZ_CHECK(win7.powerGetActiveScheme(&active) == P::ErrorStoreCorrupt);
        FUZZ_CHECK(win7.powerWriteACValueIndex(SimulatedPowerSchemes::BalancedScheme, DisplayGroup, DisplayOff, 0)
                   == P::ErrorStoreCorrupt);
        FUZZ_CHECK(win7.powerSetActiveScheme(SimulatedPowerSchemes::BalancedScheme) == P::ErrorStoreCorrupt);
        QUuid copy;
        FUZZ_CHECK(win7.powerDuplicateScheme(SimulatedPowerSchemes::BalancedScheme, &copy) == P::ErrorStoreCorrupt);
        uint index = 0;
        FUZZ_CHECK(!xp.getActivePwrScheme(&index) && xp.lastError() == P::ErrorStoreCorrupt);
        P::XpPolicy zero;
        FUZZ_CHECK(!xp.setActivePwrScheme(0, nullptr, &zero) && xp.lastError() == P::ErrorStoreCorrupt);
        FUZZ_CHECK(!xp.writePwrScheme(&index, QStringLiteral("x"), QString(), zero));
        FUZZ_CHECK(Fuzz::readFile(file) == input);
        return 0;
    }

    // The known settings of the active scheme and of every stored scheme
    // (a few), then the XP side.
    QUuid active;
    if (win7.powerGetActiveScheme(&active) == P::Success && !active.isNull()) {
        checkWin7Setting(win7, file, active, DisplayGroup, DisplayOff);
        checkWin7Setting(win7, file, active, SleepGroup, Standby);
    }
    const QJsonObject schemes = doc.object().value("win7").toObject().value("schemes").toObject();
    int n = 0;
    for (auto it = schemes.begin(); it != schemes.end() && n < 4; ++it, ++n) {
        const QUuid scheme(it.key());
        if (scheme.isNull())
            continue;
        const QJsonObject values = it.value().toObject().value("values").toObject();
        int m = 0;
        for (auto v = values.begin(); v != values.end() && m < 4; ++v, ++m) {
            const QUuid group(v.key().section(QLatin1Char('/'), 0, 0));
            const QUuid setting(v.key().section(QLatin1Char('/'), 1));
            if (!group.isNull() && !setting.isNull())
                checkWin7Setting(win7, file, scheme, group, setting);
        }
    }
    checkXp(xp, file);
    // A readable store stays readable.
    const QJsonDocument after = QJsonDocument::fromJson(Fuzz::readFile(file), &error);
    FUZZ_CHECK(error.error == QJsonParseError::NoError && after.isObject());
    return 0;
}
