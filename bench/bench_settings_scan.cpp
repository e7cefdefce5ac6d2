// The time of the look for a connection of the user's own that the store's
// repair and move take (SettingsFileModes::ownOpening: the descriptors of
// each of the user's processes in /proc), with the processes there are and
// with extra ones: children that each hold descriptors open, none of them
// on the store. Usage: bench_settings_scan [children] [descriptors each]
#include "settingsfilemodes.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// The median of rounds looks, in microseconds.
double medianUs(const QString& store, int rounds)
{
    std::vector<qint64> times;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        bool writes = false;
        if (!SettingsFileModes::ownOpening(store, &writes).isEmpty())
            std::fprintf(stderr, "the store is open somewhere\n");
        times.push_back(timer.nsecsElapsed());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2] / 1000.0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int children = argc > 1 ? atoi(argv[1]) : 200;
    const int descriptors = argc > 2 ? atoi(argv[2]) : 50;
    QTemporaryDir root;
    const QString store = root.filePath(QStringLiteral("settings.dat"));
    ::close(::open(QFile::encodeName(store).constData(), O_WRONLY | O_CREAT, 0600));

    std::printf("as found: %.0f us a look\n", medianUs(store, 21));
    std::vector<pid_t> started;
    int ready[2];
    if (::pipe(ready) != 0)
        return 1;
    for (int i = 0; i < children; ++i) {
        const pid_t child = ::fork();
        if (child == 0) {
            for (int d = 0; d < descriptors; ++d)
                ::open("/dev/null", O_RDONLY);
            char c = 'r';
            (void)!::write(ready[1], &c, 1);
            ::pause();
            ::_exit(0);
        }
        started.push_back(child);
    }
    for (int i = 0; i < children; ++i) {
        char c;
        (void)!::read(ready[0], &c, 1);
    }
    std::printf("with %d more processes of %d descriptors each: %.0f us a look\n", children, descriptors,
                medianUs(store, 21));
    // A process of the user's with the store open, as a move waits for:
    // the first look finds it among all, the later ones look there first.
    const pid_t holder = ::fork();
    if (holder == 0) {
        ::open(QFile::encodeName(store).constData(), O_RDONLY);
        char c = 'r';
        (void)!::write(ready[1], &c, 1);
        ::pause();
        ::_exit(0);
    }
    started.push_back(holder);
    char c;
    (void)!::read(ready[0], &c, 1);
    QElapsedTimer first;
    first.start();
    bool writes = false;
    const bool found = !SettingsFileModes::ownOpening(store, &writes).isEmpty();
    const double firstUs = first.nsecsElapsed() / 1000.0;
    std::vector<qint64> again;
    for (int i = 0; i < 21; ++i) {
        QElapsedTimer timer;
        timer.start();
        SettingsFileModes::ownOpening(store, &writes);
        again.push_back(timer.nsecsElapsed());
    }
    std::sort(again.begin(), again.end());
    std::printf("a process holding the store %s: %.0f us the first look, %.0f us each look after it\n",
                found ? "found" : "NOT found", firstUs, again[again.size() / 2] / 1000.0);
    for (pid_t child : started)
        ::kill(child, SIGKILL);
    for (pid_t child : started)
        ::waitpid(child, nullptr, 0);
    return 0;
}
