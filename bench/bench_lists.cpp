// The merge of a refresh and the three XML list files at 100, 1 000 and
// 10 000 entries: median milliseconds of several rounds per step, and the
// growth from 1 000 to 10 000 (n log n stays near 13). Each size runs in a
// process of its own, so one size's heap does not weigh on the next.
// Usage: bench_lists [rounds [sizes...]]

#include "devicefolders.h"
#include "fixedtext.h"
#include "profilesoft.h"
#include "setupsoft.h"
#include "softlistmerge.h"
#include "waitsetupsoft.h"
#include "xmllistfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// A fixed pseudo-random sequence, so every run sees the same lists.
quint32 mix(quint32 x)
{
    // Two multiply steps between three xor-shifts spread every input bit over the whole word.
    // Neighbouring i therefore give unrelated values, yet the same i always gives the same value,
    // so every run builds identical lists.
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

QString nameOf(int i)
{
    // The hash picks one of the eight words with h % 8 and a number below 100000 with h % 100000.
    // Two indices can still land on the same name.
    static const char* const words[] = { "Benz", "audi", "Ford", "Volvo", "Tavro", "opel", "Mazda", "Kia" };
    const quint32 h = mix(quint32(i));
    return QString::fromLatin1(words[h % 8]) + QLatin1Char(' ') + QString::number(h % 100000);
}

QString versionOf(int i, int step)
{
    // The major number is mix(i + 7) % 20 plus step, and the minor is mix(i + 9) % 100,
    // zero-padded to two digits. If those hashes gave 4 and 7 with step 1, the result would be
    // "V5.07".
    return QStringLiteral("V%1.%2").arg(mix(quint32(i) + 7) % 20 + step).arg(mix(quint32(i) + 9) % 100, 2, 10,
                                                                             QLatin1Char('0'));
}

const QString kDescription = QStringLiteral("Diagnostic software for the listed vehicles, with its special functions.");

// Offers of one refresh: every tenth one public, the rest diagnostic; every
// fiftieth offered twice. Half of them are installed on the drive.
struct MergeInput
{
    QList<WebSoft> publicList;
    QList<WebSoft> latestDiagList;
};

MergeInput makeOffers(int n)
{
    MergeInput in;
    for (int i = 0; i < n; ++i) {
        WebSoft w;
        w.softId = i + 1;
        // Indices 0, 10, 20, … become type 2 and go to publicList. Every third index gets language
        // 1002, the rest 1001.
        w.type = i % 10 == 0 ? 2 : 1;
        FixedText::set(w.softName, nameOf(i));
        FixedText::set(w.softPackageID, QStringLiteral("PKG%1").arg(i));
        FixedText::set(w.versionNo, versionOf(i, 1));
        w.versionDetailId = 100000 + i;
        w.lanId = i % 3 == 0 ? 1002 : 1001;
        FixedText::set(w.diagVehicleType, QStringLiteral("1"));
        FixedText::set(w.softApplicableArea, QStringLiteral("1"));
        FixedText::set(w.softDescription, kDescription);
        QList<WebSoft>& list = w.type == 2 ? in.publicList : in.latestDiagList;
        list.append(w);
        // The same record is appended a second time to the same list, so the merge sees one softId
        // twice at i = 25, 75, 125, ….
        if (i % 50 == 25)
            list.append(w);
    }
    return in;
}

bool makeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // The mkpath result is ignored. A folder that could not be made shows up as a failed open, and
    // a short write also returns false.
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
}

// Device kind 3: diagnostic software under HUX/VORNDALE/Vehicles, public
// software's DOWNLOAD.ini under <package>/Configure/Download.
bool installHalf(const QString& drive, const MergeInput& in)
{
    // The counter is shared by both loops, so the every-other pattern continues from the
    // diagnostic list into the public list without restarting.
    int i = 0;
    for (const WebSoft& w : in.latestDiagList) {
        if (i++ % 2)
            continue;
        // The folder's version is versionOf of softId with step 0. softId is i + 1, so its hash
        // input differs from the one behind the offer's versionNo.
        const QString dir = drive + QStringLiteral("/HUX/VORNDALE/Vehicles/") + FixedText::text(w.softPackageID) + '/'
                            + versionOf(w.softId, 0);
        if (!makeFile(dir + QStringLiteral("/INI_") + DeviceFolders::langFileSuffix(w.lanId), "[x]\n"))
            return false;
    }
    for (const WebSoft& w : in.publicList) {
        if (i++ % 2)
            continue;
        // The DOWNLOAD.ini Version uses versionOf(softId, 1).
        if (!makeFile(drive + '/' + FixedText::text(w.softPackageID) + QStringLiteral("/Configure/Download/DOWNLOAD.ini"),
                      "[Info]\nVersion=" + versionOf(w.softId, 1).toUtf8() + "\n"))
            return false;
    }
    return true;
}

// The profile of the previous refresh: most diagnostic offers, some gone,
// a few public entries left over.
QList<ProfileSoft> makeProfile(const MergeInput& in)
{
    QList<ProfileSoft> list;
    int i = 0;
    for (const WebSoft& w : in.latestDiagList) {
        // The counter is 1-based and is raised before the test, so the 5th, 10th, … diagnostic
        // offers are left out of the profile.
        ++i;
        if (i % 5 == 0)
            continue;
        ProfileSoft p;
        // Every seventh kept entry gets an id 1000000 higher, so it matches no offer. At i = 35
        // the fifth-skip test wins first.
        p.softId = i % 7 == 0 ? w.softId + 1000000 : w.softId;
        // Every 31st entry is marked public, making it one of the few leftover public entries.
        p.type = i % 31 == 0 ? 2 : 1;
        p.lang = w.lanId;
        p.select = int(mix(quint32(i)) % 2);
        FixedText::set(p.softName, FixedText::text(w.softName));
        FixedText::set(p.softPackageID, FixedText::text(w.softPackageID));
        FixedText::set(p.availableVersion, FixedText::text(w.versionNo));
        FixedText::set(p.topVersion, FixedText::text(w.versionNo));
        FixedText::set(p.diagVehicleType, QStringLiteral("1"));
        FixedText::set(p.softApplicableArea, QStringLiteral("1"));
        FixedText::set(p.softDescription, kDescription);
        list.append(p);
    }
    return list;
}

// The fields the installed-package and waiting lists share.
template <class Record>
Record listRecord(int i)
{
    // Record must have softId, softName, softPackageID, type, lang, diagVehicleType and
    // softApplicableArea. Only SetupSoft and WaitSetupSoft are used here.
    Record r;
    r.softId = i + 1;
    FixedText::set(r.softName, nameOf(i));
    FixedText::set(r.softPackageID, QStringLiteral("PKG%1").arg(i));
    r.type = 1;
    r.lang = 1001;
    FixedText::set(r.diagVehicleType, QStringLiteral("1"));
    FixedText::set(r.softApplicableArea, QStringLiteral("1"));
    return r;
}

SetupSoft setupRecord(int i)
{
    SetupSoft s = listRecord<SetupSoft>(i);
    // installVersion uses versionOf(i, 1), the same value makeOffers gives offer i as versionNo.
    FixedText::set(s.installVersion, versionOf(i, 1));
    return s;
}

WaitSetupSoft waitRecord(int i)
{
    WaitSetupSoft w = listRecord<WaitSetupSoft>(i);
    w.versionDetailId = 100000 + i;
    FixedText::set(w.version, versionOf(i, 1));
    FixedText::set(w.srcPath, QStringLiteral("/home/user/.local/share/Orbel/Update/PKG%1.zip").arg(i));
    FixedText::set(w.installPath, QStringLiteral("/media/usb/HUX/VORNDALE/Vehicles/PKG%1").arg(i));
    FixedText::set(w.softDescription, kDescription);
    return w;
}

// Median milliseconds of rounds runs of step; prepare runs untimed before each.
double median(int rounds, const std::function<void()>& prepare, const std::function<bool()>& step)
{
    // main never passes fewer than one round, so ms is never empty. With an even count the upper
    // middle is taken: 4 rounds give ms[2].
    std::vector<double> ms;
    for (int r = 0; r < rounds; ++r) {
        // A null prepare, as every step after the merge passes, is skipped.
        if (prepare)
            prepare();
        QElapsedTimer clock;
        clock.start();
        if (!step()) {
            fprintf(stderr, "step failed\n");
            // Exiting here ends a child process with status 1. The parent then sees a nonzero exit
            // code and returns 1 itself.
            exit(1);
        }
        ms.push_back(clock.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // A non-numeric argument gives atoi 0, and max lifts it to 1.
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    QList<int> sizes{ 100, 1000, 10000 };
    if (argc > 2) {
        sizes.clear();
        // Sizes keep the order they were given in, and nonpositive values become 1.
        for (int i = 2; i < argc; ++i)
            sizes << std::max(1, atoi(argv[i]));
    }
    // Only the parent sets this variable, so a child never spawns children of its own.
    const bool child = qEnvironmentVariableIsSet("BENCH_LISTS_CHILD");

    QStringList steps;
    QMap<QString, QMap<int, double>> results;
    // steps keeps each step in first-seen order for the table. A child writes tab-separated lines
    // to stdout for its parent, while the parent and a single-size run print readable lines to
    // stderr.
    auto record = [&](const QString& step, int n, double ms) {
        if (!steps.contains(step))
            steps << step;
        results[step][n] = ms;
        if (child)
            printf("%s\t%d\t%f\n", qPrintable(step), n, ms);
        else
            fprintf(stderr, "  %-28s %6d  %10.2f ms\n", qPrintable(step), n, ms);
    };

    // With one size the work runs in this process. A child always gets exactly one size.
    if (!child && sizes.size() > 1) {
        for (const int n : qAsConst(sizes)) {
            QProcess run;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("BENCH_LISTS_CHILD"), QStringLiteral("1"));
            run.setProcessEnvironment(env);
            // The child's stderr passes straight through, and only its stdout is captured for
            // parsing.
            run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            run.start(QCoreApplication::applicationFilePath(), { QString::number(rounds), QString::number(n) });
            // The wait has no time limit. Any child that fails ends the whole bench.
            if (!run.waitForFinished(-1) || run.exitCode() != 0)
                return 1;
            for (const QByteArray& line : run.readAllStandardOutput().split('\n')) {
                const QList<QByteArray> f = line.split('\t');
                // Only lines with exactly three fields are recorded, which drops the empty piece
                // after the final newline.
                if (f.size() == 3)
                    record(QString::fromUtf8(f.at(0)), f.at(1).toInt(), f.at(2).toDouble());
            }
        }
        // The size list is emptied so the parent skips the in-process loop below and only prints
        // the table.
        sizes.clear();
    }

    for (const int n : qAsConst(sizes)) {
        // The temporary folder and everything in it are removed at the end of each size's
        // iteration.
        QTemporaryDir dir;
        const QString root = dir.filePath(QStringLiteral("Orbel"));
        const QString drive = dir.filePath(QStringLiteral("usb"));
        QDir().mkpath(root + QStringLiteral("/Update"));
        QDir().mkpath(drive + QStringLiteral("/HUX/VORNDALE/Vehicles"));
        const QString profilePath = root + QStringLiteral("/Update/UpdateProfile.xml");
        const QString setupPath = root + QStringLiteral("/Update/Setup.xml");
        const QString waitPath = root + QStringLiteral("/Update/WaitSetup.xml");

        // The merge, with half the offers installed and without a USB disk.
        const MergeInput offers = makeOffers(n);
        if (!installHalf(drive, offers))
            return 1;
        const QList<ProfileSoft> profile = makeProfile(offers);
        if (writeUpdateProfileList(&profile, profilePath) != 0)
            return 1;
        // The run with the drive comes first. The second run passes an empty drive path instead.
        for (const bool withDisk : { true, false }) {
            // prepare deletes the previous merge and builds a fresh one before each timed round.
            // The last one stays alive for the check below.
            SoftListMerge* merge = nullptr;
            const double ms = median(
                rounds,
                [&] {
                    delete merge;
                    // Kind 3 is the layout that installHalf writes.
                    merge = new SoftListMerge(DeviceFolders(withDisk ? drive : QString(), 3, QString(), root));
                    merge->publicList = offers.publicList;
                    merge->latestDiagList = offers.latestDiagList;
                    // The page's lists are its own, not shared.
                    merge->publicList.detach();
                    merge->latestDiagList.detach();
                },
                [&] { return merge->merge(profilePath) >= 0; });
            // Only the run with the drive is checked, since it is the only one that can find
            // installed software.
            if (withDisk && merge->updatedList.isEmpty())
                return 1; // nothing was found installed: the bench is wrong
            delete merge;
            record(withDisk ? QStringLiteral("merge") : QStringLiteral("merge, no USB disk"), n, ms);
        }
        // BENCH_LISTS_MERGE_ONLY=1 times the merge alone (for profiling).
        if (qEnvironmentVariableIsSet("BENCH_LISTS_MERGE_ONLY"))
            continue;

        // The profile, written whole and read back.
        record(QStringLiteral("UpdateProfile.xml write"), n,
               median(rounds, nullptr, [&] { return writeUpdateProfileList(&profile, profilePath) == 0; }));
        record(QStringLiteral("UpdateProfile.xml read"), n, median(rounds, nullptr, [&] {
                   QList<ProfileSoft> back;
                   // The read only passes when it returns as many entries as were written.
                   return readUpdateProfileList(&back, profilePath) == profile.size();
               }));

        // Setup.xml and WaitSetup.xml: whole list, read back, and one add that
        // replaces the middle record (the list keeps its size).
        QList<SetupSoft> setups;
        QList<WaitSetupSoft> waits;
        for (int i = 0; i < n; ++i) {
            setups.append(setupRecord(i));
            waits.append(waitRecord(i));
        }
        record(QStringLiteral("Setup.xml write"), n, median(rounds, nullptr, [&] {
                   return XmlListFile::writeList(setupListFormat(), &setups, setupPath) == 0;
               }));
        record(QStringLiteral("Setup.xml read"), n, median(rounds, nullptr, [&] {
                   QList<SetupSoft> back;
                   return readSetupList(&back, setupPath) == n;
               }));
        // The add rounds run after the write rounds, so the file starts with n records. Every
        // round adds this same record, with a version at step 2.
        SetupSoft newer = setupRecord(n / 2);
        FixedText::set(newer.installVersion, versionOf(n / 2, 2));
        record(QStringLiteral("Setup.xml add-or-replace"), n,
               median(rounds, nullptr, [&] { return addSetupSoft(&newer, setupPath) == 0; }));

        record(QStringLiteral("WaitSetup.xml write"), n, median(rounds, nullptr, [&] {
                   return XmlListFile::writeList(waitSetupListFormat(), &waits, waitPath) == 0;
               }));
        record(QStringLiteral("WaitSetup.xml read"), n, median(rounds, nullptr, [&] {
                   QList<WaitSetupSoft> back;
                   return XmlListFile::readList(waitSetupListFormat(), &back, waitPath, XmlListFile::CannotOpen, false)
                          == n;
               }));
        // This record is identical to the written record n/2.
        const WaitSetupSoft again = waitRecord(n / 2);
        record(QStringLiteral("WaitSetup.xml add-or-replace"), n,
               median(rounds, nullptr, [&] { return addWaitSetupSoft(&again, waitPath) == 0; }));
    }

    // A child has already printed its lines, so it returns here.
    if (child)
        return 0;
    printf("median of %d rounds, milliseconds\n", rounds);
    // The columns are fixed at 100, 1000 and 10000.
    printf("%-30s %10s %10s %10s %10s\n", "step", "100", "1000", "10000", "10k/1k");
    for (const QString& step : steps) {
        const QMap<int, double>& r = results[step];
        // The const QMap's operator[] gives 0 for a size that was not run. With other sizes those
        // cells print 0, and the ratio divides by that 0.
        printf("%-30s %10.2f %10.2f %10.2f %10.1f\n", qPrintable(step), r[100], r[1000], r[10000],
               r[10000] / r[1000]);
    }
    return 0;
}
