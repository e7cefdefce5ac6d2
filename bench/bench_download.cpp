// Times one package from the download request to the installed files, the
// way the download dialog's worker does it, against a running stand-in; and
// the extraction step alone. Peak memory is read from /proc/self/status.
//
// Usage:
//   bench_download --port P --cc CC --token T --id VERSIONDETAILID
//                  --root DIR --usb DIR --config INI
//   bench_download --oldweb --port P --user U --password PW --serial SN
//                  --id VERSIONDETAILID --root DIR --usb DIR --config INI
//       (the old web service's worker; INI also names the stand-in as the
//       old web service's host)
//   bench_download --unzip ARCHIVE FOLDER
// Prints "name: value" lines.

#include "cpackageinstaller.h"
#include "cthreaddownload4oldweb.h"
#include "cpackagekey.h"
#include "cudisksearch.h"
#include "currentvalues.h"
#include "downloadreport.h"
#include "downloadtiming.h"
#include "fixedtext.h"
#include "qrxsettings.h"
#include "qthreaddownload.h"
#include "softtype.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QSettings>
#include <QStringList>

#include <cstdio>

namespace {

// Kilobytes of a "VmRSS:" or "VmHWM:" line.
qint64 statusKb(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(int(strlen(key))).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

QString option(const QStringList& args, const QString& name)
{
    const int at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args.at(at + 1) : QString();
}

} // namespace

int main(int argc, char** argv)
{
    // As in TavroDiag: the workers' debug and progress lines stay silent
    // unless QT_LOGGING_RULES asks for them; warnings still show.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false\ndefault.info=false"));
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();

    if (args.size() == 4 && args.at(1) == QLatin1String("--unzip")) {
        QElapsedTimer clock;
        clock.start();
        QString why;
        if (!CPackageInstaller::unpack(args.at(2), args.at(3), CPackageInstaller::Progress(), nullptr, &why)) {
            fprintf(stderr, "unzip failed: %s\n", qPrintable(why));
            return 1;
        }
        printf("unzip ms: %lld\n", clock.elapsed());
        return 0;
    }

    qputenv("ORBEL_ROOT", QFile::encodeName(option(args, "--root")));
    qputenv("TAVRO_REMOVABLE_DRIVES", QFile::encodeName(option(args, "--usb")));
    theUDiskSearch.searchUDisks();
    {
        QRXSettings store;
        store.OpenSettingFile();
        store.SetCustomValue(QStringLiteral("OrbelDownloadSite"),
                             QStringLiteral("127.0.0.1:%1").arg(option(args, "--port")));
    }
    CPackageKey::setConfigFilePath(option(args, "--config"));
    currentProductType = 3;
    currentSerialNo = QStringLiteral("BENCH");
    // The fixed start-up sleep is not part of what is measured.
    DownloadTiming::set(DownloadTiming::DefaultStepMs, 1);

    SoftItem task;
    task.softId = 1;
    task.type = SoftType::Public;
    task.lang = 1001;
    task.versionDetailId = option(args, "--id").toInt();
    FixedText::set(task.softName, QStringLiteral("Bench"));
    FixedText::set(task.softPackageID, QStringLiteral("Bench"));
    FixedText::set(task.upgradeVersion, QStringLiteral("V1.0"));

    QElapsedTimer clock;
    qint64 requestMs = -1;
    qint64 installedMs = -1;
    bool ok = false;
    auto onDone = [&](int index, bool result, int stage) {
        if (index == 0 && stage == DownloadReport::DownloadStage && result)
            requestMs = clock.elapsed();
        if (index == 0 && stage == DownloadReport::InstallStage) {
            installedMs = clock.elapsed();
            ok = result;
        }
        if (index < 0 || stage == DownloadReport::RunStage)
            app.quit();
    };
    qint64 idleKb = 0;

    // The workers run only for an owner, as they do in their dialogs.
    QObject owner;
    if (args.contains(QStringLiteral("--oldweb"))) {
        // The old web service's host comes from the program configuration.
        QSettings config(option(args, "--config"), QSettings::IniFormat);
        config.setValue(QStringLiteral("/website/services"), QStringLiteral("127.0.0.1:%1").arg(option(args, "--port")));
        config.sync();
        qputenv("TAVRO_CONFIG_FILE", QFile::encodeName(option(args, "--config")));
        task.lang = 2;
        CThreadDownload4oldweb worker(&owner);
        worker.setTasks({ task });
        worker.setCredentials(option(args, "--serial"), option(args, "--user"), option(args, "--password"));
        worker.setVehicleFolder(QStringLiteral("HUX\\VEHICLES\\"));
        idleKb = statusKb("VmRSS:");
        QObject::connect(&worker, &CThreadDownload4oldweb::Started, [&](int) { clock.start(); });
        QObject::connect(&worker, &CThreadDownload4oldweb::Done, onDone);
        worker.start();
        app.exec();
        worker.wait();
    } else {
        QThreadDownload worker(&owner);
        worker.setTasks({ task });
        worker.setAccountTexts(option(args, "--cc").toUtf8(), option(args, "--token").toUtf8(), QByteArray());
        idleKb = statusKb("VmRSS:");
        QObject::connect(&worker, &QThreadDownload::Started, [&](int) { clock.start(); });
        QObject::connect(&worker, &QThreadDownload::Done, onDone);
        worker.start();
        app.exec();
        worker.wait();
    }

    printf("download ms: %lld\n", requestMs);
    printf("installed ms: %lld\n", installedMs);
    printf("idle rss kb: %lld\n", idleKb);
    printf("peak rss kb: %lld\n", statusKb("VmHWM:"));
    printf("peak above idle kb: %lld\n", statusKb("VmHWM:") - idleKb);
    printf("result: %s\n", ok ? "installed" : "failed");
    return ok ? 0 : 1;
}
