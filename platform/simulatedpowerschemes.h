#ifndef SIMULATEDPOWERSCHEMES_H
#define SIMULATEDPOWERSCHEMES_H

#include "powerschemes.h"

#include <QJsonObject>
#include <QMutex>

#include <functional>

// Power schemes as Windows keeps them, in a JSON file of the user's own
// (0600 in a 0700 folder), with the same results and errors: a numbered XP
// scheme "Home/Office Desk" and the Windows 7 Balanced scheme exist from the
// start; schemes are copied, written, activated and deleted as on Windows
// (the active scheme cannot be deleted). Nothing on the machine changes.
// Every call reads and writes the file under a lock file, so several
// programs share one set of schemes.
class RXWIDGETS_TEST_EXPORT SimulatedPowerSchemes : public PowerSchemes::Backend
{
public:
    SimulatedPowerSchemes(const QString& storeFile, PowerSchemes::SystemPath path);
    ~SimulatedPowerSchemes() override;

    // $XDG_CONFIG_HOME/orbel/powerschemes.json.
    static QString defaultStoreFile();
    // Windows 7 unless $ORBEL_POWER_SYSTEM is "xp".
    static PowerSchemes::SystemPath defaultSystemPath();

    static const QUuid BalancedScheme;

    PowerSchemes::SystemPath systemPath() const override;

    bool getActivePwrScheme(uint* index) override;
    bool readPwrScheme(uint index, PowerSchemes::XpPolicy* policy) override;
    bool writePwrScheme(uint* index, const QString& name, const QString& description,
                        const PowerSchemes::XpPolicy& policy) override;
    bool readGlobalPwrPolicy(PowerSchemes::GlobalPolicy* policy) override;
    bool setActivePwrScheme(uint index, const PowerSchemes::GlobalPolicy* global,
                            const PowerSchemes::XpPolicy* policy) override;
    quint32 lastError() const override;

    quint32 powerGetActiveScheme(QUuid* scheme) override;
    quint32 powerReadACValueIndex(const QUuid& scheme, const QUuid& subgroup, const QUuid& setting,
                                  quint32* value) override;
    quint32 powerReadDCValueIndex(const QUuid& scheme, const QUuid& subgroup, const QUuid& setting,
                                  quint32* value) override;
    quint32 powerWriteACValueIndex(const QUuid& scheme, const QUuid& subgroup, const QUuid& setting,
                                   quint32 value) override;
    quint32 powerWriteDCValueIndex(const QUuid& scheme, const QUuid& subgroup, const QUuid& setting,
                                   quint32 value) override;
    quint32 powerDuplicateScheme(const QUuid& source, QUuid* destination) override;
    quint32 powerDeleteScheme(const QUuid& scheme) override;
    quint32 powerSetActiveScheme(const QUuid& scheme) override;
    quint32 powerWriteFriendlyName(const QUuid& scheme, const ushort* buffer, quint32 bufferSize) override;
    quint32 powerWriteDescription(const QUuid& scheme, const ushort* buffer, quint32 bufferSize) override;

    quint32 setThreadExecutionState(quint32 flags) override;
    QString errorText(quint32 code) const override;

    // The scheme's texts as stored (for tests and diagnostics).
    QString friendlyName(const QUuid& scheme);
    QString description(const QUuid& scheme);
    bool hasScheme(const QUuid& scheme);

private:
    // Runs change on the stored document under the lock and writes it back
    // when change returns 0 and asked to save.
    quint32 update(bool save, const std::function<quint32(QJsonObject&)>& change);
    quint32 readValue(const QUuid& scheme, const QUuid& subgroup, const QUuid& setting, int side, quint32* value);
    quint32 writeValue(const QUuid& scheme, const QUuid& subgroup, const QUuid& setting, int side, quint32 value);
    quint32 writeText(const QUuid& scheme, const char* field, const ushort* buffer, quint32 bufferSize);
    bool xpResult(quint32 code);

    QString m_file;
    PowerSchemes::SystemPath m_path;
    QMutex m_lock;
    quint32 m_lastError;
    quint32 m_executionState;
};

#endif
