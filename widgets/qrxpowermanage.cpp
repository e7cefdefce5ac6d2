/*
 * Reads and changes the power scheme's timeouts through a PowerSchemes backend, choosing between
 * an index-based path and a GUID-based path by the backend's systemPath(). The GUID path reads or
 * writes AC and DC value indexes in the groups named by the GUID constants and then activates the
 * scheme. On other paths, the readers and the two-timeout setter fall back to the index routines,
 * while the eight-value setter and DelSchemeFor7 return true without changing anything. Errors in
 * the write-and-activate steps and in index activation are shown in a critical QRXMessageBox; a
 * failed read of the active scheme or an oversized value only returns false.
 */
#include "qrxpowermanage.h"

#include "qrxmessagebox.h"
#include "powerschemes.h"

#include <QCoreApplication>
#include <QVector>

const QUuid QRXPowerManage::GLOBAL_GUID(QStringLiteral("{3B662ACB-0E27-40CD-871D-D1B5C1AC3EFE}"));
const QUuid QRXPowerManage::POWER_SAVER_GUID(QStringLiteral("{381B4222-F694-41F0-9685-FF5BB260DF2E}"));
const QUuid QRXPowerManage::MONITOR_GROUP_GUID(QStringLiteral("{7516B95F-F776-4464-8C53-06167F40CC99}"));
const QUuid QRXPowerManage::MONTOR_GROUP_SUB_ID(QStringLiteral("{3C0BC021-C8A8-4E07-A973-6B14CBCB2B7E}"));
const QUuid QRXPowerManage::HARD_DISK_GROUP_GUID(QStringLiteral("{0012EE47-9041-4B5D-9B77-535FBA8B1442}"));
const QUuid QRXPowerManage::HARD_DISK_SUB_GUID(QStringLiteral("{6738E2C4-E8A5-4A42-B16A-E040E769756E}"));
const QUuid QRXPowerManage::SLEEP_GROUP_GUID(QStringLiteral("{238C9FA8-0AAD-41ED-83F4-97BE242C8F20}"));
const QUuid QRXPowerManage::SLEEP_SUB_GUID(QStringLiteral("{29F6C1DB-86DA-48C5-9FDB-F2B67B1F44DA}"));
const QUuid QRXPowerManage::SLEEP_SUB_HIBERNATE_GUID(QStringLiteral("{9D7815A6-7EE4-497E-8888-515A05F02364}"));

namespace {

using Backend = PowerSchemes::Backend;

bool onWindows7(Backend* b)
{
    return b->systemPath() == PowerSchemes::SystemPath::Windows7;
}

// The title is a translatable text in the "public" context, the body is the backend's text for the
// error code, and the box offers only an OK button.
void showFailure(Backend* b, quint32 code)
{
    QRXMessageBox::critical(nullptr, QCoreApplication::translate("public", "待机设定"), b->errorText(code),
                            QMessageBox::Ok, QMessageBox::NoButton);
}

// The fields are references, not copies, so a ValueWrite must not outlive the GUIDs it names; here
// every one refers to a static member and is used within one call.
struct ValueWrite
{
    const QUuid& group;
    const QUuid& setting;
    unsigned long ac;
    unsigned long dc;
};

// Writes the values into the scheme and activates it only when every write
// (and what came before: code) succeeded; a failure is shown.
bool writeAndActivate(Backend* b, const QUuid& scheme, quint32 code, std::initializer_list<ValueWrite> writes)
{
    // Once code is not Success, every later write is skipped, so the code shown is the one from
    // the first failure. For example, if the disk AC write fails, the sleep and hibernate writes
    // and the activation are never tried.
    for (const ValueWrite& w : writes) {
        if (code == PowerSchemes::Success)
            code = b->powerWriteACValueIndex(scheme, w.group, w.setting, quint32(w.ac));
        if (code == PowerSchemes::Success)
            code = b->powerWriteDCValueIndex(scheme, w.group, w.setting, quint32(w.dc));
    }
    if (code == PowerSchemes::Success)
        code = b->powerSetActiveScheme(scheme);
    if (code != PowerSchemes::Success) {
        showFailure(b, code);
        return false;
    }
    return true;
}

// The scheme calls take 32-bit times; larger values would wrap silently.
bool fits(unsigned long value)
{
    return value <= 0xFFFFFFFFul;
}

// The text with its terminating zero, and its size in bytes.
QVector<ushort> terminated(const QString& text)
{
    // size() counts UTF-16 units, so a surrogate pair takes two elements. The extra last element
    // stays 0 as the terminator; for example, "Eco" gives 4 elements.
    QVector<ushort> buffer(text.size() + 1, 0);
    std::copy(text.utf16(), text.utf16() + text.size(), buffer.begin());
    return buffer;
}

quint32 bufferBytes(const QVector<ushort>& buffer)
{
    // Two bytes per UTF-16 unit, terminator included, so "Eco" gives 8 bytes.
    return quint32(buffer.size() * 2);
}

} // namespace

// Reads the display timeouts of the active indexed scheme. On failure both outputs are set to 0,
// so callers never see stale values.
bool QRXPowerManage::GetActiveSchemeForXP(unsigned long& ac, unsigned long& dc)
{
    Backend* b = PowerSchemes::backend();
    uint index = 0;
    PowerSchemes::XpPolicy policy;
    if (b->getActivePwrScheme(&index) && b->readPwrScheme(index, &policy)) {
        ac = policy.videoTimeoutAc;
        dc = policy.videoTimeoutDc;
        return true;
    }
    ac = 0;
    dc = 0;
    return false;
}

// On the GUID path, the active scheme's monitor values are read AC first, then DC. All three calls
// must succeed before the outputs are set.
bool QRXPowerManage::GetActiveSchemeForWin7(unsigned long& ac, unsigned long& dc)
{
    Backend* b = PowerSchemes::backend();
    if (!onWindows7(b))
        return GetActiveSchemeForXP(ac, dc);
    QUuid scheme;
    quint32 acValue = 0;
    quint32 dcValue = 0;
    if (b->powerGetActiveScheme(&scheme) == PowerSchemes::Success
        && b->powerReadACValueIndex(scheme, MONITOR_GROUP_GUID, MONTOR_GROUP_SUB_ID, &acValue) == PowerSchemes::Success
        && b->powerReadDCValueIndex(scheme, MONITOR_GROUP_GUID, MONTOR_GROUP_SUB_ID, &dcValue)
               == PowerSchemes::Success) {
        ac = acValue;
        dc = dcValue;
        return true;
    }
    ac = 0;
    dc = 0;
    return false;
}

bool QRXPowerManage::SetActiveSchemeForXP(QString name, QString description, unsigned long ac, unsigned long dc)
{
    Backend* b = PowerSchemes::backend();
    // Checked before anything is read, so an oversized value changes nothing.
    if (!fits(ac) || !fits(dc))
        return false;
    uint index = 0;
    PowerSchemes::XpPolicy policy;
    // Without the active record there is nothing sound to write back.
    if (!b->getActivePwrScheme(&index) || !b->readPwrScheme(index, &policy))
        return false;
    // Values that already match return true without writing or activating anything.
    if (policy.videoTimeoutAc == ac && policy.videoTimeoutDc == dc)
        return true;

    policy.videoTimeoutAc = quint32(ac);
    policy.videoTimeoutDc = quint32(dc);
    // The changed record goes to XpSchemeIndex rather than the index it was read from, and that
    // slot is the one activated below.
    uint target = XpSchemeIndex;
    b->writePwrScheme(&target, name, description, policy);
    PowerSchemes::GlobalPolicy global;
    // If the global policy cannot be read, activation gets a null pointer for it instead of an
    // unfilled record.
    const bool haveGlobal = b->readGlobalPwrPolicy(&global);

    // Display and system are held on around the activation, and the state goes back to continuous
    // alone afterward, whether activation succeeded or not.
    b->setThreadExecutionState(PowerSchemes::EsContinuous | PowerSchemes::EsDisplayRequired
                               | PowerSchemes::EsSystemRequired);
    const bool activated = b->setActivePwrScheme(XpSchemeIndex, haveGlobal ? &global : nullptr, &policy);
    // lastError is read right after the failed activation, before any other backend call.
    if (!activated)
        showFailure(b, b->lastError());
    b->setThreadExecutionState(PowerSchemes::EsContinuous);
    return activated;
}

bool QRXPowerManage::SetActiveSchemeForWin7(QString name, QString description, unsigned long ac, unsigned long dc)
{
    Backend* b = PowerSchemes::backend();
    // name and description are only used on the fallback path; here only the active scheme's
    // monitor values change, in place.
    if (!onWindows7(b))
        return SetActiveSchemeForXP(name, description, ac, dc);
    if (!fits(ac) || !fits(dc))
        return false;
    QUuid scheme;
    if (b->powerGetActiveScheme(&scheme) != PowerSchemes::Success)
        return false;
    return writeAndActivate(b, scheme, PowerSchemes::Success,
                            { { MONITOR_GROUP_GUID, MONTOR_GROUP_SUB_ID, ac, dc } });
}

bool QRXPowerManage::SetActiveSchemeForWin7(QString name, QString description, unsigned long videoAc,
                                            unsigned long videoDc, unsigned long diskAc, unsigned long diskDc,
                                            unsigned long standbyAc, unsigned long standbyDc,
                                            unsigned long hibernateAc, unsigned long hibernateDc)
{
    Backend* b = PowerSchemes::backend();
    // Off the GUID path nothing is changed and success is reported.
    if (!onWindows7(b))
        return true;
    const unsigned long all[] = { videoAc, videoDc, diskAc, diskDc, standbyAc, standbyDc, hibernateAc, hibernateDc };
    for (unsigned long value : all) {
        if (!fits(value))
            return false;
    }

    QUuid active;
    if (b->powerGetActiveScheme(&active) != PowerSchemes::Success)
        return false;
    // When another scheme is active, GLOBAL_GUID is rebuilt as a duplicate of the POWER_SAVER_GUID
    // scheme, with copy asking for that GUID. When GLOBAL_GUID is already active, it is reused and
    // only rewritten.
    if (active != GLOBAL_GUID) {
        b->powerDeleteScheme(GLOBAL_GUID); // usually not there
        QUuid copy = GLOBAL_GUID;
        b->powerDuplicateScheme(POWER_SAVER_GUID, &copy);
    }

    const QVector<ushort> nameBuffer = terminated(name);
    const QVector<ushort> descriptionBuffer = terminated(description);
    // The byte sizes include the terminator, so a 5-character name is sent as 12 bytes.
    quint32 code = b->powerWriteFriendlyName(GLOBAL_GUID, nameBuffer.constData(), bufferBytes(nameBuffer));
    if (code == PowerSchemes::Success)
        code = b->powerWriteDescription(GLOBAL_GUID, descriptionBuffer.constData(), bufferBytes(descriptionBuffer));
    // A half-written scheme is never activated.
    return writeAndActivate(b, GLOBAL_GUID, code,
                            { { MONITOR_GROUP_GUID, MONTOR_GROUP_SUB_ID, videoAc, videoDc },
                              { HARD_DISK_GROUP_GUID, HARD_DISK_SUB_GUID, diskAc, diskDc },
                              { SLEEP_GROUP_GUID, SLEEP_SUB_GUID, standbyAc, standbyDc },
                              { SLEEP_GROUP_GUID, SLEEP_SUB_HIBERNATE_GUID, hibernateAc, hibernateDc } });
}

// Activates the POWER_SAVER_GUID scheme before deleting GLOBAL_GUID, so the scheme being removed
// is not the active one. Only the delete's result decides the return value.
bool QRXPowerManage::DelSchemeFor7()
{
    Backend* b = PowerSchemes::backend();
    if (!onWindows7(b))
        return true;
    b->powerSetActiveScheme(POWER_SAVER_GUID);
    return b->powerDeleteScheme(GLOBAL_GUID) == PowerSchemes::Success;
}
