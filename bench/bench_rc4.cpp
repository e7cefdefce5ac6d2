// Throughput of the package cipher: the bare key stream over 1 MiB buffers
// per second of CPU time, as `openssl speed -evp rc4` counts it, so a
// loaded machine slows neither figure; and deciphering a package file of the
// given size (default 200 MB) the way an installation does, by the clock.
// Usage: bench_rc4 [package-megabytes]

#include "cpackagecipher.h"
#include "crc4.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <time.h>
#include <unistd.h>

namespace {
double threadCpuSeconds()
{
    timespec t;
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int megabytes = argc > 1 ? atoi(argv[1]) : 200;

    QByteArray buffer(1 << 20, '\x5a');
    const QByteArray key(266, 'k');
    CRC4 rc4;
    rc4.setKey(key);
    const double cpuStart = threadCpuSeconds();
    double cpu = 0;
    qint64 bytes = 0;
    while (cpu < 3) {
        rc4.process(buffer.data(), buffer.size());
        bytes += buffer.size();
        cpu = threadCpuSeconds() - cpuStart;
    }
    printf("rc4 key stream: %.0f MB/s of CPU time\n", bytes / cpu / 1e6);

    QTemporaryDir dir;
    const QString path = dir.filePath("package.zip");
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        for (int i = 0; i < megabytes; ++i)
            f.write(buffer);
        f.write("JOXENC");
        f.flush();
        ::fsync(f.handle()); // the package arrives written, not as dirty pages
    }
    QElapsedTimer clock;
    clock.start();
    QString error;
    if (CPackageCipher::decryptPackage(path, key, &error) != CPackageCipher::Deciphered) {
        fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const double fileRate = megabytes * double(1 << 20) / (clock.nsecsElapsed() / 1e9) / 1e6;
    printf("decipher %d MiB package: %.0f MB/s\n", megabytes, fileRate);
    return 0;
}
