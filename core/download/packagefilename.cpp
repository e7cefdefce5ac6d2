#include "packagefilename.h"

#include "installroot.h"
#include "safepathname.h"

#include <QStringList>

QString PackageFileName::fromContentDisposition(const QByteArray& value)
{
    const QString text = QString::fromUtf8(value);
    const int at = text.indexOf(QLatin1String("filename="), 0, Qt::CaseInsensitive);
    if (at < 0)
        return QString();
    QString name = text.mid(at + 9).trimmed();
    if (name.startsWith(QLatin1Char('"'))) {
        name.remove(0, 1);
        const int close = name.indexOf(QLatin1Char('"'));
        if (close >= 0)
            name.truncate(close);
    } else {
        const int end = name.indexOf(QLatin1Char(';'));
        if (end >= 0)
            name.truncate(end);
        name = name.trimmed();
    }
    return name;
}

QString PackageFileName::sanitise(const QString& name)
{
    QString n = name;
    const int cut = qMax(n.lastIndexOf(QLatin1Char('/')), n.lastIndexOf(QLatin1Char('\\')));
    if (cut >= 0)
        n = n.mid(cut + 1);
    if (n.size() >= 2 && n.at(1) == QLatin1Char(':'))
        n = n.mid(2);
    n = n.trimmed();
    // Hidden names are refused too: nothing of ours starts with a dot.
    if (n.startsWith(QLatin1Char('.')) || !isSafePathName(n))
        return QString();
    if (!InstallRoot::isOwnFileName(n))
        return n;
    // Nor one of our files itself, or a list's lock (the list's next write
    // would take it for its lock and remove it), in any case a FAT or exFAT
    // folder takes for the same.
    const QString folded = InstallRoot::foldedName(n);
    for (const QString& own : InstallRoot::ownFileNames()) {
        const QString name = InstallRoot::foldedName(own);
        if (folded == name || folded == name + QStringLiteral(".LOCK"))
            return QString();
    }
    // One shaped like what our writes leave beside a list (and a list's
    // next write removes) is kept under a name of its own.
    const QString renamed = QLatin1Char('_') + n;
    return InstallRoot::isOwnFileName(renamed) ? QString() : renamed;
}
