#include "rootkeeper.h"

#include <QDir>
#include <QStandardPaths>

Rootkeeper::Rootkeeper() = default;
Rootkeeper::~Rootkeeper() = default;

QString Rootkeeper::GetRootDir() const
{
    QString root = qEnvironmentVariable("ORBEL_ROOT");
    // Only named here: it is made, owner-only, once the way to it is judged
    // (InstallRootTrust).
    if (root.isEmpty())
        root = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Orbel");
    root = QDir::cleanPath(QDir(root).absolutePath());
    while (root.size() > 1 && root.endsWith(QLatin1Char('/')))
        root.chop(1);
    return root;
}
