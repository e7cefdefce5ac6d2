// The look a connection of the settings store takes after each write it
// commits and before each read (has the store moved under it?), timed alone:
// with no move owed (one failed open of the record, one lstat of the store),
// and with a move owed that waits (the record opened, locked shared and let
// go, then the lstat).
//   build/bin/bench_settings_follow [looks]   (default 200000)
#include "qrxsettingsmove_p.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

double nsPerLook(const QByteArray& store, const QByteArray& record, const struct stat& st, int looks)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < looks; ++i) {
        if (QRXSettingsMove::following(store, record, quint64(st.st_dev), quint64(st.st_ino), 0)
            != QRXSettingsMove::Follow::Same)
            std::abort();
    }
    return double(timer.nsecsElapsed()) / looks;
}

} // namespace

int main(int argc, char* argv[])
{
    const int looks = argc > 1 ? std::atoi(argv[1]) : 200000;
    QTemporaryDir dir;
    if (!dir.isValid() || looks < 1)
        return 2;
    const QByteArray store = QFile::encodeName(dir.filePath(QStringLiteral("settings.dat")));
    const QByteArray record = store + "-move";
    ::close(::open(store.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600));
    struct stat st;
    if (::stat(store.constData(), &st) != 0)
        return 2;
    std::printf("no move owed: %.0f ns a look\n", nsPerLook(store, record, st, looks));
    ::close(::open(record.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600));
    std::printf("a move owed, none under way: %.0f ns a look\n", nsPerLook(store, record, st, looks));
    return 0;
}
