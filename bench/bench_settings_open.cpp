// One opening of the settings store and one write, as every page and worker
// of the programs pays it: a fresh object (own connection) opens the store,
// writes a value and goes. Meant to run under callgrind, which counts the
// instructions of the measured rounds alone (bench/settings-open-cost.sh
// runs "valgrind --tool=callgrind --toggle-collect=settings_open_and_write
// build/bin/bench_settings_open [rounds]").
// The first round, which creates the store and is paid once, is not counted.
#include "qrxsettings.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

bool openAndWrite(int round)
{
    QRXSettings store;
    return store.OpenSettingFile() && store.SetCustomValue(QStringLiteral("OrbelHotkey"), round);
}

} // namespace

extern "C" __attribute__((noinline)) bool settings_open_and_write(int round)
{
    return openAndWrite(round);
}

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 50;
    QTemporaryDir dir;
    if (!dir.isValid() || rounds < 1)
        return 2;
    qputenv("ORBEL_ROOT", QFile::encodeName(dir.path()));
    if (!openAndWrite(-1))
        return 1;
    for (int i = 0; i < rounds; ++i) {
        if (!settings_open_and_write(i))
            return 1;
    }
    std::printf("%d rounds\n", rounds);
    return 0;
}
