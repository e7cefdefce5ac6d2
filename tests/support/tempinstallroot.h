#ifndef TEMPINSTALLROOT_H
#define TEMPINSTALLROOT_H

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A fresh install root for one test: $ORBEL_ROOT points at a temporary folder
// while the object lives, and is restored afterwards.
class TempInstallRoot
{
public:
    TempInstallRoot();
    ~TempInstallRoot();

    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
    bool m_hadPrevious;
};

#endif
