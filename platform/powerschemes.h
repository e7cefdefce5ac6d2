#ifndef POWERSCHEMES_H
#define POWERSCHEMES_H

#include "rxexport.h"

#include <QString>
#include <QUuid>

// The power-scheme calls of the two Windows generations the library knows:
// the XP calls on numbered schemes (BOOLEAN results, the reason in
// lastError()) and the Windows 7 calls on GUID schemes (0 or an error
// code). Which generation the system is belongs to the backend. Linux has
// no power schemes: the default backend is SimulatedPowerSchemes.
class RXWIDGETS_TEST_EXPORT PowerSchemes
{
public:
    enum class SystemPath { WindowsXp, Windows7 };

    // The user part of an XP scheme record; times in seconds, 0 = never.
    struct XpPolicy
    {
        quint32 videoTimeoutAc = 0;
        quint32 videoTimeoutDc = 0;
        quint32 spindownTimeoutAc = 0;
        quint32 spindownTimeoutDc = 0;
        quint32 idleTimeoutAc = 0;
        quint32 idleTimeoutDc = 0;
    };
    // The machine-wide part handed back on activation.
    struct GlobalPolicy
    {
        quint32 revision = 1;
    };

    // Execution-state flags.
    static constexpr quint32 EsSystemRequired = 0x00000001;
    static constexpr quint32 EsDisplayRequired = 0x00000002;
    static constexpr quint32 EsContinuous = 0x80000000;

    // Error codes the calls give.
    static constexpr quint32 Success = 0;
    static constexpr quint32 ErrorFileNotFound = 2;
    static constexpr quint32 ErrorAccessDenied = 5;
    static constexpr quint32 ErrorInvalidParameter = 87;
    static constexpr quint32 ErrorAlreadyExists = 183;
    static constexpr quint32 ErrorStoreCorrupt = 1009;
    static constexpr quint32 ErrorStoreNotWritten = 1013;

    class Backend
    {
    public:
        virtual ~Backend();
        virtual SystemPath systemPath() const = 0;

        virtual bool getActivePwrScheme(uint* index) = 0;
        virtual bool readPwrScheme(uint index, XpPolicy* policy) = 0;
        virtual bool writePwrScheme(uint* index, const QString& name, const QString& description,
                                    const XpPolicy& policy) = 0;
        virtual bool readGlobalPwrPolicy(GlobalPolicy* policy) = 0;
        // A given policy is stored into the scheme before it becomes active.
        virtual bool setActivePwrScheme(uint index, const GlobalPolicy* global, const XpPolicy* policy) = 0;
        virtual quint32 lastError() const = 0;

        virtual quint32 powerGetActiveScheme(QUuid* scheme) = 0;
        virtual quint32 powerReadACValueIndex(const QUuid& scheme, const QUuid& subgroup, const QUuid& setting,
                                              quint32* value) = 0;
        virtual quint32 powerReadDCValueIndex(const QUuid& scheme, const QUuid& subgroup, const QUuid& setting,
                                              quint32* value) = 0;
        virtual quint32 powerWriteACValueIndex(const QUuid& scheme, const QUuid& subgroup, const QUuid& setting,
                                               quint32 value) = 0;
        virtual quint32 powerWriteDCValueIndex(const QUuid& scheme, const QUuid& subgroup, const QUuid& setting,
                                               quint32 value) = 0;
        // A non-null destination names the new scheme.
        virtual quint32 powerDuplicateScheme(const QUuid& source, QUuid* destination) = 0;
        virtual quint32 powerDeleteScheme(const QUuid& scheme) = 0;
        virtual quint32 powerSetActiveScheme(const QUuid& scheme) = 0;
        // Zero-terminated UTF-16 texts; the size is in bytes, terminator
        // included.
        virtual quint32 powerWriteFriendlyName(const QUuid& scheme, const ushort* buffer, quint32 bufferSize) = 0;
        virtual quint32 powerWriteDescription(const QUuid& scheme, const ushort* buffer, quint32 bufferSize) = 0;

        // Returns the previous state, 0 on failure.
        virtual quint32 setThreadExecutionState(quint32 flags) = 0;
        virtual QString errorText(quint32 code) const = 0;
    };

    // The backend in use: the simulation in the user's configuration folder
    // unless a test set another.
    static Backend* backend();
    // Test seam: replaces the backend (null restores the default). Not owned.
    static void setBackend(Backend* backend);

private:
    PowerSchemes() = delete;
};

#endif
