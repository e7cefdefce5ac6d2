#include "qrxglobalconfig.h"

#include <QRegExp>

QString QRXGlobalConfig::CombinePath(QString first, QString second)
{
    if (first.endsWith(QLatin1Char('/')) || first.endsWith(QLatin1Char('\\')))
        first.chop(1);
    if (second.startsWith(QLatin1Char('/')) || second.startsWith(QLatin1Char('\\')))
        second.remove(0, 1);
    QString joined = first + QLatin1Char('\\') + second;
    joined.replace(QRegExp(QStringLiteral("/")), QStringLiteral("\\"));
    return joined;
}
