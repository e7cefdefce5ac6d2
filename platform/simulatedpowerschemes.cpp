#include "simulatedpowerschemes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLockFile>
#include <QMutexLocker>
#include <QSaveFile>
#include <QStandardPaths>

#include <cmath>

namespace {

using P = PowerSchemes;

// Key names inside the JSON store.
const char* const Xp = "xp";
const char* const Win7 = "win7";
const char* const Active = "active";
const char* const Schemes = "schemes";
const char* const Name = "name";
const char* const Description = "description";
const char* const Values = "values";

// Indexes into a stored [AC, DC] pair, and the `which` argument of readValue() and writeValue().
const int AcSide = 0;
const int DcSide = 1;

QString key(const QUuid& id)
{
    // Puts every UUID in one spelling (braces, upper case), so a lookup matches a stored key
    // however the caller's QUuid was written.
    return id.toString(QUuid::WithBraces).toUpper();
}

QString settingKey(const QUuid& subgroup, const QUuid& setting)
{
    // For example, "{7516B95F-...}/{3C0BC021-...}": the subgroup and setting keys joined by a
    // slash.
    return key(subgroup) + QLatin1Char('/') + key(setting);
}

// UUIDs used only to key the values seeded by initialStore().
const QUuid DisplayGroup(QStringLiteral("{7516B95F-F776-4464-8C53-06167F40CC99}"));
const QUuid DisplayOff(QStringLiteral("{3C0BC021-C8A8-4E07-A973-6B14CBCB2B7E}"));
const QUuid DiskGroup(QStringLiteral("{0012EE47-9041-4B5D-9B77-535FBA8B1442}"));
const QUuid DiskOff(QStringLiteral("{6738E2C4-E8A5-4A42-B16A-E040E769756E}"));
const QUuid SleepGroup(QStringLiteral("{238C9FA8-0AAD-41ED-83F4-97BE242C8F20}"));
const QUuid Standby(QStringLiteral("{29F6C1DB-86DA-48C5-9FDB-F2B67B1F44DA}"));
const QUuid Hibernate(QStringLiteral("{9D7815A6-7EE4-497E-8888-515A05F02364}"));

QJsonArray pair(quint32 ac, quint32 dc)
{
    // JSON numbers are doubles, and every quint32 fits in one exactly, so readPair() gets the same
    // whole number back.
    return QJsonArray{ double(ac), double(dc) };
}

QJsonObject xpScheme(const QString& name, const QString& description, const P::XpPolicy& p)
{
    QJsonObject s;
    s[Name] = name;
    s[Description] = description;
    s["video"] = pair(p.videoTimeoutAc, p.videoTimeoutDc);
    s["spindown"] = pair(p.spindownTimeoutAc, p.spindownTimeoutDc);
    s["idle"] = pair(p.idleTimeoutAc, p.idleTimeoutDc);
    return s;
}

// Both sides of a stored pair, when it is one: two whole numbers of 32
// bits. Anything else is damage, never read as 0 ("never") or cast from an
// out-of-range double.
bool readPair(const QJsonValue& pairValue, quint32* ac, quint32* dc)
{
    // toArray() on a value that is not an array gives an empty array, so calling it before the
    // isArray() check is harmless.
    const QJsonArray pair = pairValue.toArray();
    if (!pairValue.isArray() || pair.size() != 2)
        return false;
    quint32* sides[2] = { ac, dc };
    for (int i = 0; i < 2; ++i) {
        const QJsonValue v = pair.at(i);
        // A missing or non-number side reads as -1 and fails the range test; NaN fails it too,
        // because both comparisons are false. For example, 1.5 fails the floor test and 4294967296
        // fails the range.
        const double d = v.toDouble(-1);
        if (!v.isDouble() || !(d >= 0 && d <= 4294967295.0) || std::floor(d) != d)
            return false;
        *sides[i] = quint32(d);
    }
    return true;
}

// What a fresh installation has.
QJsonObject initialStore()
{
    // idleTimeoutAc is not set here and keeps whatever XpPolicy starts it at.
    P::XpPolicy desk;
    desk.videoTimeoutAc = 1200;
    desk.videoTimeoutDc = 300;
    desk.spindownTimeoutAc = 1800;
    desk.spindownTimeoutDc = 600;
    desk.idleTimeoutDc = 300;
    QJsonObject xpSchemes;
    xpSchemes["0"] = xpScheme(QStringLiteral("Home/Office Desk"), QString(), desk);
    QJsonObject xp;
    // Index 0 is the one scheme seeded under "0", so the active XP scheme exists from the start.
    xp[Active] = 0;
    xp[Schemes] = xpSchemes;

    QJsonObject values;
    values[settingKey(DisplayGroup, DisplayOff)] = pair(600, 300);
    values[settingKey(DiskGroup, DiskOff)] = pair(1200, 600);
    values[settingKey(SleepGroup, Standby)] = pair(1800, 900);
    values[settingKey(SleepGroup, Hibernate)] = pair(0, 0);
    QJsonObject balanced;
    balanced[Name] = QStringLiteral("Balanced");
    balanced[Description] = QStringLiteral("Balances performance and energy use.");
    balanced[Values] = values;
    QJsonObject win7Schemes;
    win7Schemes[key(SimulatedPowerSchemes::BalancedScheme)] = balanced;
    QJsonObject win7;
    // The active Windows 7 scheme is the single seeded one, so powerDeleteScheme() refuses to
    // delete it.
    win7[Active] = key(SimulatedPowerSchemes::BalancedScheme);
    win7[Schemes] = win7Schemes;

    QJsonObject store;
    store[Xp] = xp;
    store[Win7] = win7;
    return store;
}

// A sub-object of o, changed through a copy that is put back.
template <typename F>
quint32 withObject(QJsonObject& o, const char* name, F f)
{
    // QJsonObject is a value type: changes to child count only once it is assigned back. A missing
    // name starts out as an empty object.
    QJsonObject child = o.value(QLatin1String(name)).toObject();
    const quint32 r = f(child);
    // The copy is written back even when f fails. update() then discards the whole store, so
    // nothing is saved.
    o[QLatin1String(name)] = child;
    return r;
}

// The Windows 7 scheme of that id, changed in place; 2 when there is none.
template <typename F>
quint32 withWin7Scheme(QJsonObject& store, const QUuid& scheme, F f)
{
    return withObject(store, Win7, [&](QJsonObject& win7) {
        return withObject(win7, Schemes, [&](QJsonObject& schemes) {
            const QString id = key(scheme);
            if (!schemes.contains(id))
                return P::ErrorFileNotFound;
            QJsonObject s = schemes.value(id).toObject();
            const quint32 r = f(s);
            schemes[id] = s;
            return r;
        });
    });
}

QJsonObject win7Scheme(const QJsonObject& store, const QUuid& scheme)
{
    // A missing level at any depth gives an empty object, so callers read an empty name or
    // description rather than failing.
    return store.value(Win7).toObject().value(Schemes).toObject().value(key(scheme)).toObject();
}

} // namespace

const QUuid SimulatedPowerSchemes::BalancedScheme(QStringLiteral("{381B4222-F694-41F0-9685-FF5BB260DF2E}"));

SimulatedPowerSchemes::SimulatedPowerSchemes(const QString& storeFile, PowerSchemes::SystemPath path)
    : m_file(storeFile)
    , m_path(path)
    , m_lastError(0)
    , m_executionState(P::EsContinuous)
{
}

SimulatedPowerSchemes::~SimulatedPowerSchemes() = default;

QString SimulatedPowerSchemes::defaultStoreFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/orbel/powerschemes.json");
}

PowerSchemes::SystemPath SimulatedPowerSchemes::defaultSystemPath()
{
    // Compared without regard to case; unset or any other value chooses Windows 7.
    return qgetenv("ORBEL_POWER_SYSTEM").toLower() == "xp" ? P::SystemPath::WindowsXp : P::SystemPath::Windows7;
}

PowerSchemes::SystemPath SimulatedPowerSchemes::systemPath() const
{
    return m_path;
}

quint32 SimulatedPowerSchemes::update(bool save, const std::function<quint32(QJsonObject&)>& change)
{
    // The mutex serialises threads of this object, and the lock file below serialises processes
    // sharing the store file. It is the same mutex setThreadExecutionState() takes.
    QMutexLocker guard(&m_lock);
    const QFileInfo info(m_file);
    const QString folder = info.absolutePath();
    if (!QFileInfo::exists(folder)) {
        if (!QDir().mkpath(folder))
            return P::ErrorStoreNotWritten;
        // Made owner-only only when this call creates the folder; a folder that already exists
        // keeps its modes.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser
                                          | QFile::WriteUser | QFile::ExeUser);
    }
    QLockFile lock(m_file + QStringLiteral(".lock"));
    // Waits up to 10 000 ms for another holder. The lock is released when `lock` goes out of scope
    // on any return.
    if (!lock.tryLock(10000))
        return P::ErrorStoreNotWritten;

    QJsonObject store;
    bool fresh = false;
    QFile in(m_file);
    if (in.exists()) {
        // An existing store that cannot be opened is reported as access denied, not replaced by a
        // fresh one.
        if (!in.open(QIODevice::ReadOnly))
            return P::ErrorAccessDenied;
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(in.readAll(), &error);
        if (error.error != QJsonParseError::NoError || !doc.isObject())
            return P::ErrorStoreCorrupt; // kept as it is for the user to look at
        store = doc.object();
    } else {
        // A first use seeds the store, and `fresh` makes it get saved even for a read-only call,
        // so the file exists from then on.
        store = initialStore();
        fresh = true;
    }

    const quint32 result = change(store);
    // A failed change, or a read of an existing store, leaves the file untouched.
    if (result != P::Success || !(save || fresh))
        return result;

    QSaveFile out(m_file);
    if (!out.open(QIODevice::WriteOnly))
        return P::ErrorStoreNotWritten;
    // Owner-only modes are set before the data is written, and QSaveFile replaces the file only
    // when commit() succeeds, so a failed save leaves the old store whole.
    out.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    out.write(QJsonDocument(store).toJson());
    return out.commit() ? P::Success : P::ErrorStoreNotWritten;
}

bool SimulatedPowerSchemes::xpResult(quint32 code)
{
    // Every XP-style call records its code here, including a rejected null pointer, for
    // lastError() to report.
    m_lastError = code;
    return code == P::Success;
}

bool SimulatedPowerSchemes::getActivePwrScheme(uint* index)
{
    if (!index)
        return xpResult(P::ErrorInvalidParameter);
    return xpResult(update(false, [&](QJsonObject& store) {
        *index = uint(store.value(Xp).toObject().value(Active).toInt());
        return P::Success;
    }));
}

bool SimulatedPowerSchemes::readPwrScheme(uint index, PowerSchemes::XpPolicy* policy)
{
    if (!policy)
        return xpResult(P::ErrorInvalidParameter);
    return xpResult(update(false, [&](QJsonObject& store) {
        const QJsonObject schemes = store.value(Xp).toObject().value(Schemes).toObject();
        // XP schemes are keyed by the index in decimal, for example "0".
        const QString id = QString::number(index);
        if (!schemes.contains(id))
            return P::ErrorFileNotFound;
        const QJsonObject s = schemes.value(id).toObject();
        // Read into a local so that *policy is left as it was when any pair is damaged.
        P::XpPolicy read;
        if (!readPair(s.value("video"), &read.videoTimeoutAc, &read.videoTimeoutDc)
            || !readPair(s.value("spindown"), &read.spindownTimeoutAc, &read.spindownTimeoutDc)
            || !readPair(s.value("idle"), &read.idleTimeoutAc, &read.idleTimeoutDc))
            return P::ErrorStoreCorrupt;
        *policy = read;
        return P::Success;
    }));
}

bool SimulatedPowerSchemes::writePwrScheme(uint* index, const QString& name, const QString& description,
                                           const PowerSchemes::XpPolicy& policy)
{
    if (!index)
        return xpResult(P::ErrorInvalidParameter);
    return xpResult(update(true, [&](QJsonObject& store) {
        return withObject(store, Xp, [&](QJsonObject& xp) {
            return withObject(xp, Schemes, [&](QJsonObject& schemes) {
                // Overwrites whatever scheme already has that index; *index is only read, never
                // chosen or changed.
                schemes[QString::number(*index)] = xpScheme(name, description, policy);
                return P::Success;
            });
        });
    }));
}

bool SimulatedPowerSchemes::readGlobalPwrPolicy(PowerSchemes::GlobalPolicy* policy)
{
    if (!policy)
        return xpResult(P::ErrorInvalidParameter);
    // The store is still opened, so file errors are reported and a first use seeds it. The policy
    // returned is always a default-constructed GlobalPolicy.
    return xpResult(update(false, [&](QJsonObject&) {
        *policy = PowerSchemes::GlobalPolicy();
        return P::Success;
    }));
}

bool SimulatedPowerSchemes::setActivePwrScheme(uint index, const PowerSchemes::GlobalPolicy*,
                                               const PowerSchemes::XpPolicy* policy)
{
    return xpResult(update(true, [&](QJsonObject& store) {
        return withObject(store, Xp, [&](QJsonObject& xp) {
            const quint32 r = withObject(xp, Schemes, [&](QJsonObject& schemes) {
                const QString id = QString::number(index);
                if (!schemes.contains(id))
                    return P::ErrorFileNotFound;
                // With a policy, the scheme's timeouts are replaced while its stored name and
                // description are kept. The global policy argument is ignored.
                if (policy) {
                    const QJsonObject old = schemes.value(id).toObject();
                    schemes[id] = xpScheme(old.value(Name).toString(), old.value(Description).toString(), *policy);
                }
                return P::Success;
            });
            // The active index moves only when the scheme exists.
            if (r == P::Success)
                xp[Active] = int(index);
            return r;
        });
    }));
}

quint32 SimulatedPowerSchemes::lastError() const
{
    return m_lastError;
}

quint32 SimulatedPowerSchemes::powerGetActiveScheme(QUuid* scheme)
{
    if (!scheme)
        return P::ErrorInvalidParameter;
    return update(false, [&](QJsonObject& store) {
        *scheme = QUuid(store.value(Win7).toObject().value(Active).toString());
        return P::Success;
    });
}

quint32 SimulatedPowerSchemes::readValue(const QUuid& scheme, const QUuid& subgroup, const QUuid& setting, int which,
                                         quint32* value)
{
    if (!value)
        return P::ErrorInvalidParameter;
    return update(false, [&](QJsonObject& store) {
        // The scheme is checked first, so a missing scheme and a missing setting both give "file
        // not found". *value changes only on success.
        if (!store.value(Win7).toObject().value(Schemes).toObject().contains(key(scheme)))
            return P::ErrorFileNotFound;
        const QJsonObject values = win7Scheme(store, scheme).value(Values).toObject();
        const QString k = settingKey(subgroup, setting);
        if (!values.contains(k))
            return P::ErrorFileNotFound;
        quint32 sides[2];
        if (!readPair(values.value(k), &sides[AcSide], &sides[DcSide]))
            return P::ErrorStoreCorrupt;
        *value = sides[which];
        return P::Success;
    });
}

quint32 SimulatedPowerSchemes::writeValue(const QUuid& scheme, const QUuid& subgroup, const QUuid& setting,
                                          int which, quint32 value)
{
    return update(true, [&](QJsonObject& store) {
        return withWin7Scheme(store, scheme, [&](QJsonObject& s) {
            return withObject(s, Values, [&](QJsonObject& values) {
                const QString k = settingKey(subgroup, setting);
                // For a setting not yet stored, the side not written starts at 0. For example,
                // writing DC 300 to a new key stores [0, 300].
                quint32 sides[2] = { 0, 0 };
                // A damaged pair fails: writing one side must not make up
                // the other as 0.
                if (values.contains(k) && !readPair(values.value(k), &sides[AcSide], &sides[DcSide]))
                    return P::ErrorStoreCorrupt;
                sides[which] = value;
                values[k] = pair(sides[AcSide], sides[DcSide]);
                return P::Success;
            });
        });
    });
}

quint32 SimulatedPowerSchemes::powerReadACValueIndex(const QUuid& scheme, const QUuid& subgroup,
                                                     const QUuid& setting, quint32* value)
{
    return readValue(scheme, subgroup, setting, AcSide, value);
}

quint32 SimulatedPowerSchemes::powerReadDCValueIndex(const QUuid& scheme, const QUuid& subgroup,
                                                     const QUuid& setting, quint32* value)
{
    return readValue(scheme, subgroup, setting, DcSide, value);
}

quint32 SimulatedPowerSchemes::powerWriteACValueIndex(const QUuid& scheme, const QUuid& subgroup,
                                                      const QUuid& setting, quint32 value)
{
    return writeValue(scheme, subgroup, setting, AcSide, value);
}

quint32 SimulatedPowerSchemes::powerWriteDCValueIndex(const QUuid& scheme, const QUuid& subgroup,
                                                      const QUuid& setting, quint32 value)
{
    return writeValue(scheme, subgroup, setting, DcSide, value);
}

quint32 SimulatedPowerSchemes::powerDuplicateScheme(const QUuid& source, QUuid* destination)
{
    if (!destination)
        return P::ErrorInvalidParameter;
    return update(true, [&](QJsonObject& store) {
        return withObject(store, Win7, [&](QJsonObject& win7) {
            return withObject(win7, Schemes, [&](QJsonObject& schemes) {
                if (!schemes.contains(key(source)))
                    return P::ErrorFileNotFound;
                // A null destination gets a new UUID. The caller's QUuid holds it even if the
                // store then fails to save.
                if (destination->isNull())
                    *destination = QUuid::createUuid();
                if (schemes.contains(key(*destination)))
                    return P::ErrorAlreadyExists;
                // The whole scheme is copied, including its name, description and values.
                schemes[key(*destination)] = schemes.value(key(source));
                return P::Success;
            });
        });
    });
}

quint32 SimulatedPowerSchemes::powerDeleteScheme(const QUuid& scheme)
{
    return update(true, [&](QJsonObject& store) {
        return withObject(store, Win7, [&](QJsonObject& win7) {
            // Compared as parsed QUuids, so the case of the stored string does not matter. The
            // active scheme cannot be deleted.
            if (QUuid(win7.value(Active).toString()) == scheme)
                return P::ErrorAccessDenied;
            return withObject(win7, Schemes, [&](QJsonObject& schemes) {
                if (!schemes.contains(key(scheme)))
                    return P::ErrorFileNotFound;
                schemes.remove(key(scheme));
                return P::Success;
            });
        });
    });
}

quint32 SimulatedPowerSchemes::powerSetActiveScheme(const QUuid& scheme)
{
    return update(true, [&](QJsonObject& store) {
        return withObject(store, Win7, [&](QJsonObject& win7) {
            if (!win7.value(Schemes).toObject().contains(key(scheme)))
                return P::ErrorFileNotFound;
            // Stored in key() form so that later key lookups and comparisons agree.
            win7[Active] = key(scheme);
            return P::Success;
        });
    });
}

quint32 SimulatedPowerSchemes::writeText(const QUuid& scheme, const char* field, const ushort* buffer,
                                         quint32 bufferSize)
{
    // The size counts bytes of UTF-16 with the terminating zero.
    if (!buffer || bufferSize < 2 || bufferSize % 2 != 0 || buffer[bufferSize / 2 - 1] != 0)
        return P::ErrorInvalidParameter;
    // bufferSize counts bytes with the terminator. For example, 8 bytes are 4 UTF-16 units:
    // buffer[3] must be 0 and the text is 3 units long. The caller must supply bufferSize readable
    // bytes.
    const QString text = QString::fromUtf16(buffer, int(bufferSize / 2 - 1));
    return update(true, [&](QJsonObject& store) {
        return withWin7Scheme(store, scheme, [&](QJsonObject& s) {
            // `field` is the Name or Description key, as the two public wrappers pass.
            s[QLatin1String(field)] = text;
            return P::Success;
        });
    });
}

quint32 SimulatedPowerSchemes::powerWriteFriendlyName(const QUuid& scheme, const ushort* buffer, quint32 bufferSize)
{
    return writeText(scheme, Name, buffer, bufferSize);
}

quint32 SimulatedPowerSchemes::powerWriteDescription(const QUuid& scheme, const ushort* buffer, quint32 bufferSize)
{
    return writeText(scheme, Description, buffer, bufferSize);
}

quint32 SimulatedPowerSchemes::setThreadExecutionState(quint32 flags)
{
    QMutexLocker guard(&m_lock);
    // Only kept in memory and never written to the store. Any flags are stored as given, and the
    // previous ones are returned.
    const quint32 previous = m_executionState;
    m_executionState = flags;
    return previous;
}

QString SimulatedPowerSchemes::errorText(quint32 code) const
{
    switch (code) {
    case P::Success:
        return QStringLiteral("The operation succeeded.");
    case P::ErrorFileNotFound:
        return QStringLiteral("The power scheme or setting does not exist.");
    case P::ErrorAccessDenied:
        return QStringLiteral("Access to the power scheme was refused.");
    case P::ErrorInvalidParameter:
        return QStringLiteral("A parameter of the power-scheme call is not valid.");
    case P::ErrorAlreadyExists:
        return QStringLiteral("A power scheme with that identifier already exists.");
    case P::ErrorStoreCorrupt:
        // The two store errors name the file, in the platform's separators, for the user to find.
        return QStringLiteral("The stored power schemes are damaged: %1").arg(QDir::toNativeSeparators(m_file));
    case P::ErrorStoreNotWritten:
        return QStringLiteral("The power schemes could not be saved: %1").arg(QDir::toNativeSeparators(m_file));
    default:
        return QStringLiteral("Power-scheme error %1.").arg(code);
    }
}

QString SimulatedPowerSchemes::friendlyName(const QUuid& scheme)
{
    QString name;
    // update()'s result is dropped, so any store error gives an empty name.
    update(false, [&](QJsonObject& store) {
        name = win7Scheme(store, scheme).value(Name).toString();
        return P::Success;
    });
    return name;
}

QString SimulatedPowerSchemes::description(const QUuid& scheme)
{
    QString text;
    // As in friendlyName(), any store error gives an empty text.
    update(false, [&](QJsonObject& store) {
        text = win7Scheme(store, scheme).value(Description).toString();
        return P::Success;
    });
    return text;
}

bool SimulatedPowerSchemes::hasScheme(const QUuid& scheme)
{
    bool found = false;
    // Any store error leaves `found` false, the same as an absent scheme.
    update(false, [&](QJsonObject& store) {
        found = store.value(Win7).toObject().value(Schemes).toObject().contains(key(scheme));
        return P::Success;
    });
    return found;
}
