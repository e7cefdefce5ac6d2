#include "rootkeeper.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

Rootkeeper::Rootkeeper() = default;
Rootkeeper::~Rootkeeper() = default;

QString Rootkeeper::GetRootDir() const
{
    QString root = qEnvironmentVariable("ORBEL_ROOT");
    if (root.isEmpty()) {
        root = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
               + QStringLiteral("/Orbel");
        // The default root belongs to this user alone; an explicit one is
        // taken as given (a missing one is reported by whoever opens in it).
        if (!QFileInfo::exists(root) && QDir().mkpath(root))
            QFile::setPermissions(root, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    root = QDir::cleanPath(QDir(root).absolutePath());
    while (root.size() > 1 && root.endsWith(QLatin1Char('/')))
        root.chop(1);
    return root;
}
