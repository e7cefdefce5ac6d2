// standin: a local stand-in of the platform's servers for tests and the demo.
//
//   standin --port 0 --data FILE [--log FILE] [--config INI] [--package-key HEX]
//
// Listens on 127.0.0.1 only. The first line on standard output is the port
// taken; everything else goes to standard error.

#include "catalogue.h"
#include "standinserver.h"

#include <QSettings>
#include <QString>
#include <QStringList>

#include <pthread.h>

#include <csignal>
#include <cstdio>
#include <thread>

namespace {

int usage(const char* why)
{
    std::fprintf(stderr, "standin: %s\n"
                         "usage: standin --port N --data FILE [--log FILE] [--config INI] [--package-key HEX]\n",
                 why);
    return 2;
}

int die(const QString& why)
{
    std::fprintf(stderr, "standin: %s\n", qPrintable(why));
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::signal(SIGPIPE, SIG_IGN);
    // A terminate or interrupt stops the server so that it ends normally and
    // removes its package cache (big packages and their cipher texts). The
    // signals are blocked in every thread and taken by one waiting thread.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    int port = 0;
    QString dataFile, logFile, configFile, keyHex;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        auto next = [&](QString* out) {
            if (i + 1 >= argc)
                return false;
            *out = QString::fromLocal8Bit(argv[++i]);
            return true;
        };
        QString value;
        if (arg == "--port" && next(&value)) {
            bool ok = false;
            port = value.toInt(&ok);
            if (!ok || port < 0 || port > 65535)
                return usage("--port needs a number from 0 to 65535");
        } else if (arg == "--data" && next(&value)) {
            dataFile = value;
        } else if (arg == "--log" && next(&value)) {
            logFile = value;
        } else if (arg == "--config" && next(&value)) {
            configFile = value;
        } else if (arg == "--package-key" && next(&value)) {
            keyHex = value;
        } else if (arg == "--help" || arg == "-h") {
            usage("the local stand-in of the platform");
            return 0;
        } else {
            return usage(qPrintable("unknown or incomplete argument " + arg));
        }
    }

    Catalogue catalogue;
    QString error;
    if (dataFile.isEmpty() ? !catalogue.load("{}", &error) : !catalogue.loadFile(dataFile, &error))
        return die(error);

    // The RC4 key is the program's setting; the stand-in reads the same one.
    if (!configFile.isEmpty() && keyHex.isEmpty()) {
        QSettings ini(configFile, QSettings::IniFormat);
        keyHex = ini.value("/download/packageKey").toString();
    }
    if (!keyHex.isEmpty()) {
        const QByteArray key = QByteArray::fromHex(keyHex.toLatin1());
        if (key.isEmpty() || key.toHex() != keyHex.trimmed().toLower().toLatin1())
            return die("the package key is not hexadecimal");
        catalogue.setPackageKey(key);
    }

    StandinServer server(catalogue);
    if (!logFile.isEmpty() && !server.setLogFile(logFile, &error))
        return die(error);
    const int taken = server.bind(port);
    if (taken <= 0) {
        std::fprintf(stderr, "standin: cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    std::printf("%d\n", taken);
    std::fflush(stdout);
    std::fprintf(stderr, "standin: serving %s on http://127.0.0.1:%d\n",
                 qPrintable(dataFile.isEmpty() ? QString("no data") : dataFile), taken);
    std::thread stopper([&server, stopSignals] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        server.stop();
    });
    const bool listened = server.listen();
    // Ends the waiting thread if the server ended on its own.
    pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
    return listened ? 0 : 1;
}
