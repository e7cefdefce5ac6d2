/*
 * Declares the test double: Start holds one call's arguments and m_lock guards both fields, so
 * tests may read starts() while other threads call startDetached.
 */
#ifndef FAKEINSTALLERBACKEND_H
#define FAKEINSTALLERBACKEND_H

#include "installerlauncher.h"

#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>

// For tests: records each start, never starts anything.
class FakeInstallerBackend : public InstallerBackend
{
public:
    struct Start
    {
        QString program;
        QStringList arguments;
        QString workingDirectory;
    };

    bool startDetached(const QString& program, const QStringList& arguments,
                       const QString& workingDirectory, QString* error) override;

    void setResult(bool started);
    QList<Start> starts() const;

private:
    mutable QMutex m_lock;
    // True by default, so every start succeeds until setResult(false) is called.
    bool m_result = true;
    QList<Start> m_starts;
};

#endif
