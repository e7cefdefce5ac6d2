// demosettings KEY=VALUE...: stores each value under its key in the settings
// store of the install root ($ORBEL_ROOT), the way the programs do.
#include "qrxsettings.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        std::fprintf(stderr, "usage: demosettings KEY=VALUE...\n");
        return 2;
    }
    QRXSettings store;
    if (!store.OpenSettingFile()) {
        std::fprintf(stderr, "demosettings: the settings store cannot be opened\n");
        return 1;
    }
    for (const QString& arg : args) {
        const int eq = arg.indexOf(QLatin1Char('='));
        if (eq <= 0) {
            std::fprintf(stderr, "demosettings: not KEY=VALUE: %s\n", qPrintable(arg));
            return 2;
        }
        if (!store.SetCustomValue(arg.left(eq), arg.mid(eq + 1))) {
            std::fprintf(stderr, "demosettings: cannot store %s\n", qPrintable(arg.left(eq)));
            return 1;
        }
    }
    return 0;
}
