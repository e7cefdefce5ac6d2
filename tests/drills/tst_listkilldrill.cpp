// Kill drill for the three XML list files: a helper process (this test
// binary started with --list-writer) rewrites the profile and adds to
// "Setup.xml" and "WaitSetup.xml" in a loop and reports each finished write;
// the test kills it with SIGKILL at varying moments, many times. Afterwards
// every list must read back as exactly the document before or after the
// write in flight: never half of one, never set aside as unreadable.
//
// Each write is numbered per list (op m), and the document after op m is a
// function of m alone, so one read tells which document the file holds and
// whether it is whole:
// - profile, op m: 1 + m % 7 records, softId 1..n, all carrying m;
// - Setup.xml, op m: adds softId 1 + m % 5 carrying m (replacing that
//   softId's record), so the file holds ops max(1, m-4)..m in that order;
// - WaitSetup.xml: the same with its own keys.
#include "fixedtext.h"
#include "profilesoft.h"
#include "setupsoft.h"
#include "waitsetupsoft.h"
#include "xmllistfile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <cstdio>

namespace {

enum List { Profile = 0, Setup = 1, Wait = 2, ListCount = 3 };
const char* const ListNames[ListCount] = { "UpdateProfile.xml", "Setup.xml", "WaitSetup.xml" };
const char ListTags[ListCount] = { 'P', 'S', 'W' };

// A long text (so a write takes a while and a kill can land inside it) that
// names its op and record, with non-ASCII characters.
QString description(int m, int softId)
{
    QString text = QStringLiteral("诊断软件 %1/%2:").arg(m).arg(softId);
    while (text.size() < 900)
        text += QStringLiteral(" op%1-soft%2 ÄÖÜ").arg(m).arg(softId);
    return text;
}

ProfileSoft profileRecord(int m, int softId)
{
    ProfileSoft r;
    r.softId = softId;
    FixedText::set(r.softName, QStringLiteral("Soft%1").arg(softId));
    FixedText::set(r.softPackageID, QStringLiteral("PKG%1").arg(softId));
    FixedText::set(r.availableVersion, QStringLiteral("V%1").arg(m));
    FixedText::set(r.currentVersion, QStringLiteral("V%1").arg(m - 1));
    FixedText::set(r.topVersion, QStringLiteral("V%1").arg(m));
    r.type = 1;
    r.lang = 1001;
    r.select = m % 2;
    FixedText::set(r.softDescription, description(m, softId));
    return r;
}

int setupSoftId(int m) { return 1 + m % 5; }

SetupSoft setupRecord(int m)
{
    SetupSoft r;
    r.softId = setupSoftId(m);
    FixedText::set(r.softName, QStringLiteral("Soft%1").arg(r.softId));
    FixedText::set(r.softPackageID, QStringLiteral("PKG%1").arg(r.softId));
    FixedText::set(r.installVersion, QStringLiteral("V%1").arg(m));
    r.type = 1;
    r.lang = 1001;
    FixedText::set(r.softDescription, description(m, r.softId));
    return r;
}

WaitSetupSoft waitRecord(int m)
{
    WaitSetupSoft r;
    r.softId = setupSoftId(m);
    FixedText::set(r.softName, QStringLiteral("Soft%1").arg(r.softId));
    FixedText::set(r.softPackageID, QStringLiteral("PKG%1").arg(r.softId));
    r.versionDetailId = m;
    FixedText::set(r.version, QStringLiteral("V1"));
    r.type = 2;
    r.lang = 1001;
    FixedText::set(r.srcPath, QStringLiteral("/update/pkg%1.zip").arg(m));
    FixedText::set(r.softDescription, description(m, r.softId));
    return r;
}

// Writes op m's document of a list, as the writer does: 0 when written.
int writeOp(const QString& folder, int list, int m)
{
    const QString path = folder + QLatin1Char('/') + QLatin1String(ListNames[list]);
    if (list == Profile) {
        QList<ProfileSoft> records;
        for (int k = 1; k <= 1 + m % 7; ++k)
            records.append(profileRecord(m, k));
        return writeUpdateProfileList(&records, path);
    }
    if (list == Setup) {
        const SetupSoft r = setupRecord(m);
        return addSetupSoft(&r, path);
    }
    const WaitSetupSoft r = waitRecord(m);
    return addWaitSetupSoft(&r, path);
}

// Helper mode: numbered writes from the given op numbers on, forever.
int runListWriter(const QString& folder, int next[ListCount])
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::printf("ready\n");
    for (int round = 0;; ++round) {
        const int list = round % ListCount;
        const int m = next[list]++;
        if (writeOp(folder, list, m) != 0) {
            std::printf("failed %c %d\n", ListTags[list], m);
            return 3;
        }
        std::printf("%c %d\n", ListTags[list], m);
    }
}

// The op whose document the list holds (0: no file yet), or -1 with why
// when the file is not exactly one of the documents the writer makes.
int documentOp(int list, const QString& path, QString* why)
{
    if (!QFileInfo::exists(path))
        return 0;
    if (list == Profile) {
        QList<ProfileSoft> got;
        const int n = readUpdateProfileList(&got, path);
        if (n < 1) {
            *why = QStringLiteral("reads as %1").arg(n);
            return -1;
        }
        const int m = FixedText::text(got[0].availableVersion).mid(1).toInt();
        if (m < 1 || n != 1 + m % 7) {
            *why = QStringLiteral("op %1 with %2 records").arg(m).arg(n);
            return -1;
        }
        for (int k = 1; k <= n; ++k) {
            const ProfileSoft want = profileRecord(m, k);
            if (std::memcmp(&want, &got[k - 1], sizeof want) != 0) {
                *why = QStringLiteral("op %1: record %2 differs").arg(m).arg(k);
                return -1;
            }
        }
        return m;
    }
    QList<SetupSoft> setup;
    QList<WaitSetupSoft> wait;
    int n = 0;
    int m = 0;
    if (list == Setup) {
        n = readSetupList(&setup, path);
        if (n >= 1)
            m = FixedText::text(setup.last().installVersion).mid(1).toInt();
    } else {
        n = XmlListFile::readList(waitSetupListFormat(), &wait, path, -2, false);
        if (n >= 1)
            m = wait.last().versionDetailId;
    }
    if (n < 1 || m < 1) {
        *why = QStringLiteral("reads as %1 (last op %2)").arg(n).arg(m);
        return -1;
    }
    const int first = qMax(1, m - 4);
    if (n != m - first + 1) {
        *why = QStringLiteral("op %1 with %2 records").arg(m).arg(n);
        return -1;
    }
    for (int op = first; op <= m; ++op) {
        bool same;
        if (list == Setup) {
            const SetupSoft want = setupRecord(op);
            same = std::memcmp(&want, &setup[op - first], sizeof want) == 0;
        } else {
            const WaitSetupSoft want = waitRecord(op);
            same = std::memcmp(&want, &wait[op - first], sizeof want) == 0;
        }
        if (!same) {
            *why = QStringLiteral("op %1: the record of op %2 differs").arg(m).arg(op);
            return -1;
        }
    }
    return m;
}

} // namespace

class TestListKillDrill : public QObject
{
    Q_OBJECT
private slots:
    void killedWritesLeaveOldOrNewDocument();
};

void TestListKillDrill::killedWritesLeaveOldOrNewDocument()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const quint32 seed = QRandomGenerator::global()->generate();
    qInfo("drill seed %u", seed);
    QRandomGenerator random(seed);

    // Many short runs; a slow machine (a sanitizer build, a loaded CI)
    // does fewer, never fewer than the minimum.
    const int MinIterations = 15;
    const int MaxIterations = 50;
    QElapsedTimer budget;
    budget.start();
    int known[ListCount] = { 0, 0, 0 };
    int caughtBetweenCommitAndReport = 0;
    int totalWrites = 0;
    int iteration = 0;
    for (; iteration < MaxIterations && (iteration < MinIterations || !budget.hasExpired(15000)); ++iteration) {
        QProcess writer;
        writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        writer.start(QCoreApplication::applicationFilePath(),
                     { "--list-writer", dir.path(), QString::number(known[0] + 1), QString::number(known[1] + 1),
                       QString::number(known[2] + 1) });
        QVERIFY2(writer.waitForStarted(30000), qPrintable(writer.errorString()));
        // A varying moment after the start of its loop (when its first
        // write may still wait for a lock a killed writer left) or after its
        // first write: mostly inside a write, as writes take most of its time.
        QByteArray seen;
        const int linesFirst = iteration % 3 == 0 ? 1 : 2;
        while (seen.count('\n') < linesFirst) {
            QVERIFY2(writer.waitForReadyRead(30000), "the writer did not start its loop");
            seen += writer.readAll();
        }
        QThread::usleep(random.bounded(60000));
        writer.kill();
        QVERIFY(writer.waitForFinished(30000));
        QCOMPARE(writer.exitStatus(), QProcess::CrashExit);

        int reported[ListCount] = { known[0], known[1], known[2] };
        const QList<QByteArray> lines = (seen + writer.readAllStandardOutput()).split('\n');
        for (const QByteArray& line : lines) {
            QVERIFY2(!line.startsWith("failed"), line.constData());
            for (int l = 0; l < ListCount; ++l)
                if (line.size() > 2 && line.at(0) == ListTags[l] && line.at(1) == ' ')
                    reported[l] = line.mid(2).toInt();
        }

        for (int l = 0; l < ListCount; ++l) {
            QString why;
            const QString path = dir.filePath(QLatin1String(ListNames[l]));
            const int m = documentOp(l, path, &why);
            QVERIFY2(m >= 0, qPrintable(QStringLiteral("%1 after kill %2: %3").arg(ListNames[l]).arg(iteration).arg(why)));
            // The last reported document, or the one whose write was in flight.
            QVERIFY2(m == reported[l] || m == reported[l] + 1,
                     qPrintable(QStringLiteral("%1 holds op %2, last reported %3")
                                    .arg(ListNames[l]).arg(m).arg(reported[l])));
            if (m == reported[l] + 1)
                ++caughtBetweenCommitAndReport;
            totalWrites += m - known[l];
            known[l] = m;
        }
        const QStringList aside = QDir(dir.path()).entryList({ "*.unreadable-*" }, QDir::Files | QDir::Hidden);
        QVERIFY2(aside.isEmpty(), qPrintable(aside.join(", ")));
    }
    // Written once more, each list holds the new document, and nothing but
    // the lists and their lock files stays beside them: a killed writer's
    // temporary file (named for a moment even where the file system makes
    // an unnamed one, between its link and its rename) goes at the next
    // write, under the list's lock. (A killed writer's lock file stays; no
    // one holds it, and the next writer takes it.)
    for (int l = 0; l < ListCount; ++l) {
        QCOMPARE(writeOp(dir.path(), l, known[l] + 1), 0);
        QString why;
        QCOMPARE(documentOp(l, dir.filePath(QLatin1String(ListNames[l])), &why), known[l] + 1);
    }
    QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const char* name : ListNames) {
        left.removeAll(QLatin1String(name));
        const QRegularExpression lockFiles(QStringLiteral("^%1\\.lock$")
                                               .arg(QRegularExpression::escape(QLatin1String(name))));
        for (int i = left.size() - 1; i >= 0; --i)
            if (lockFiles.match(left[i]).hasMatch())
                left.removeAt(i);
    }
    QVERIFY2(left.isEmpty(), qPrintable(left.join(", ")));
    qInfo("%d kills, %d writes, %d kills between a write's end and its report", iteration, totalWrites,
          caughtBetweenCommitAndReport);
    QVERIFY(totalWrites > 0);
}

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc == 6 && qstrcmp(argv[1], "--list-writer") == 0) {
        int next[ListCount] = { atoi(argv[3]), atoi(argv[4]), atoi(argv[5]) };
        return runListWriter(QString::fromLocal8Bit(argv[2]), next);
    }
    TestListKillDrill test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_listkilldrill.moc"
