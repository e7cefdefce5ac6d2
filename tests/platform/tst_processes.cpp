/*
 * Qt Test cases for three process helpers: running a child with no window, starting an installer
 * detached, and registering a logon entry that runs once. Each test either drives the real code
 * against small /bin/sh scripts written into a temporary directory, or installs a fake backend
 * through setBackend and checks the calls that fake recorded. init points XDG_CONFIG_HOME into
 * that directory, so logon entries are written there and not in the user's own autostart folder.
 * cleanup clears any fake backend and puts the saved environment back, so each test starts from
 * the same state.
 */
#include "hiddenprocess.h"
#include "installerlauncher.h"
#include "logonrun.h"
#include "rootkeeper.h"

#include "fakeinstallerbackend.h"
#include "fakeprocessbackend.h"
#include "tempinstallroot.h"

#include <QtTest>

#include <QTemporaryDir>
#include <QThread>

class TestProcesses : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void hiddenRun_data();
    void hiddenRun();
    void argumentsAreNotShellText();
    void timeLimitAndCancel();
    void fakeRunner();

    void installerWithFake();
    void installerStartsDetached();

    void logonEntryRunsOnceAndRemovesItself();
    void logonEntryRefusals();
    void logonDefaultsToHomeConfig();

private:
    QString script(const QString& name, const QByteArray& body);
    static QStringList parseExec(const QString& value);

    // Made once with the test object, so it lasts the whole run, and files from one test are still
    // there in later ones.
    QTemporaryDir m_dir;
    // Values saved in init so that cleanup can put XDG_CONFIG_HOME and HOME back after a test
    // changes them.
    QByteArray m_oldXdg;
    QByteArray m_oldHome;
};

void TestProcesses::init()
{
    // If the directory could not be made, the test fails here, before any environment variable is
    // changed.
    QVERIFY(m_dir.isValid());
    m_oldXdg = qgetenv("XDG_CONFIG_HOME");
    m_oldHome = qgetenv("HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath("config")));
}

void TestProcesses::cleanup()
{
    // The fakes live on a test's stack, so the pointer is cleared here before that test's fake is
    // destroyed. Later tests such as installerStartsDetached then run the real starter.
    HiddenProcess::setBackend(nullptr);
    InstallerLauncher::setBackend(nullptr);
    qputenv("XDG_CONFIG_HOME", m_oldXdg);
    qputenv("HOME", m_oldHome);
}

// Writes body as a /bin/sh script at name inside the temp dir, makes it owner-executable and
// returns its full path. If the file cannot be written, qFatal stops the whole run.
QString TestProcesses::script(const QString& name, const QByteArray& body)
{
    const QString path = m_dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    // The shebang line lets the file be run directly as a program, with no shell named in front of
    // it.
    f.write("#!/bin/sh\n" + body + "\n");
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}


// Gives an empty array for a file that is missing or cannot be opened, so a note that never
// appeared simply compares unequal.
static QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void TestProcesses::hiddenRun_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("true") << "/bin/true" << QStringList() << int(ProcessResult::Finished) << 0;
    QTest::newRow("false") << "/bin/false" << QStringList() << int(ProcessResult::Finished) << 1;
    QTest::newRow("exit 7") << "/bin/sh" << QStringList({ "-c", "exit 7" }) << int(ProcessResult::Finished) << 7;
    // A path that does not exist and an existing file that is not executable must both give
    // FailedToStart. exitCode is only compared for Finished rows, so -1 is not checked here.
    QTest::newRow("missing") << "/nonexistent/tavro-installer" << QStringList() << int(ProcessResult::FailedToStart) << -1;
    QTest::newRow("not executable") << "/etc/hostname" << QStringList() << int(ProcessResult::FailedToStart) << -1;
    // The shell sends SIGSEGV to itself, so the child dies by a signal and the status must be
    // Crashed.
    QTest::newRow("crash") << "/bin/sh" << QStringList({ "-c", "kill -SEGV $$" }) << int(ProcessResult::Crashed) << -1;
    // Output nobody reads must not stall the program.
    QTest::newRow("much output") << "/bin/sh" << QStringList({ "-c", "head -c 20000000 /dev/zero; head -c 20000000 /dev/zero >&2" })
                                 << int(ProcessResult::Finished) << 0;
}

void TestProcesses::hiddenRun()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(int, exitCode);
    const ProcessResult r = HiddenProcess::run(program, arguments);
    QCOMPARE(int(r.status), status);
    // Only a Finished child has a meaningful exit code.
    if (status == ProcessResult::Finished)
        QCOMPARE(r.exitCode, exitCode);
    // ok() must be true exactly when the child finished with code 0. For example, "exit 7"
    // finishes but is not ok.
    QCOMPARE(r.ok(), status == ProcessResult::Finished && exitCode == 0);
    QCOMPARE(r.errorText.isEmpty(), r.ok());
    // Every failure, including a nonzero exit, must name the program in its error text.
    if (!r.ok())
        QVERIFY2(r.errorText.contains(program), qPrintable(r.errorText));
}

// Arguments must reach the child as separate argv entries, with no shell between. The script
// prints each one on its own line, so "$HOME" and "`id`" come back unexpanded. The empty last
// argument comes back as an empty line: the join ends with "`id`\n", and the added "\n" stands for
// that empty argument.
void TestProcesses::argumentsAreNotShellText()
{
    const QString out = m_dir.filePath("args.txt");
    const QString program = script("args.sh", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$ARGS_OUT\"");
    // The output path goes in through the environment, which keeps it out of the argument list
    // under test.
    qputenv("ARGS_OUT", QFile::encodeName(out));
    const QStringList args = { "two words", "$HOME", "; rm -rf /", "`id`", "" };
    const ProcessResult r = HiddenProcess::run(program, args, m_dir.path());
    qunsetenv("ARGS_OUT");
    QVERIFY(r.ok());
    QCOMPARE(readAll(out), args.join('\n').toUtf8() + "\n");
}

void TestProcesses::timeLimitAndCancel()
{
    // A 30-second child ends by the limit or the cancel, never by itself.
    ProcessResult r = HiddenProcess::run("/bin/sleep", { "30" }, QString(), 300);
    // With a 300 ms limit, the 30-second sleep must end as TimedOut.
    QCOMPARE(int(r.status), int(ProcessResult::TimedOut));
    QVERIFY(!r.ok());

    // A second thread raises this flag after 200 ms. The second run passes -1 as its limit, so the
    // flag must end that run, with Cancelled as the result.
    QAtomicInt cancel(0);
    QThread* stopper = QThread::create([&] {
        QThread::msleep(200);
        cancel.storeRelease(1);
    });
    stopper->start();
    r = HiddenProcess::run("/bin/sleep", { "30" }, QString(), -1, &cancel);
    // wait() comes before delete because a QThread must not be destroyed while its thread is still
    // running.
    stopper->wait();
    delete stopper;
    QCOMPARE(int(r.status), int(ProcessResult::Cancelled));
}

// With a fake backend, run must return exactly the result set on the fake (exit code 3 here). It
// must also record one call with program, arguments and working directory unchanged.
void TestProcesses::fakeRunner()
{
    FakeProcessBackend fake;
    ProcessResult failed;
    failed.status = ProcessResult::Finished;
    failed.exitCode = 3;
    fake.setResult(failed);
    HiddenProcess::setBackend(&fake);
    const ProcessResult r = HiddenProcess::run("/update/package.exe", { "a" }, "/update");
    QCOMPARE(r.exitCode, 3);
    QCOMPARE(fake.calls().size(), 1);
    QCOMPARE(fake.calls().first().program, QString("/update/package.exe"));
    QCOMPARE(fake.calls().first().arguments, QStringList("a"));
    QCOMPARE(fake.calls().first().workingDirectory, QString("/update"));
}

void TestProcesses::installerWithFake()
{
    TempInstallRoot root;
    FakeInstallerBackend fake;
    InstallerLauncher::setBackend(&fake);
    QString error;
    // The fake succeeds until setResult(false) is called. The Windows-form path is mapped under
    // the install root, so C:\Orbel\temp\Setup.exe becomes root.path() + "/temp/Setup.exe". The
    // installer runs with the single argument "Immediate" in its own folder.
    QVERIFY(InstallerLauncher::startInstaller("C:\\Orbel\\temp\\Setup.exe", &error));
    fake.setResult(false);
    // A failed start must still be recorded, and its error text must name the installer's file.
    QVERIFY(!InstallerLauncher::startInstaller("/opt/app/temp/Setup.exe", &error));
    QVERIFY(error.contains("Setup.exe"));
    QCOMPARE(fake.starts().size(), 2);
    QCOMPARE(fake.starts().at(0).program, root.path() + "/temp/Setup.exe");
    QCOMPARE(fake.starts().at(0).arguments, QStringList("Immediate"));
    QCOMPARE(fake.starts().at(0).workingDirectory, root.path() + "/temp");
    QCOMPARE(fake.starts().at(1).program, QString("/opt/app/temp/Setup.exe"));
}

// The real starter, with a stand-in installer that only notes how it was run.
void TestProcesses::installerStartsDetached()
{
    // The script has to sit in a "temp" folder, just as the real installer path does.
    QVERIFY(QDir().mkpath(m_dir.filePath("temp")));
    const QString note = m_dir.filePath("installer-ran.txt");
    // The note is written aside and moved into place: once it is there, it
    // is whole.
    const QByteArray target = "\"" + QFile::encodeName(note) + "\"";
    const QByteArray part = "\"" + QFile::encodeName(note) + ".part\"";
    const QString installer =
        script("temp/Setup.exe", "printf '%s|%s' \"$*\" \"$(pwd)\" > " + part + " && mv " + part + " " + target);
    QString error;
    QVERIFY2(InstallerLauncher::startInstaller(installer, &error), qPrintable(error));
    // startInstaller returns without waiting for the child, so the test polls for the note for up
    // to 60 s.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(note), 60000);
    // The expected folder is canonicalised so that symlinks in the temp location do not make the
    // two paths differ.
    QCOMPARE(QString::fromUtf8(readAll(note)), "Immediate|" + QDir(m_dir.filePath("temp")).canonicalPath());

    // An installer that does not exist must fail at once and fill in the error text.
    QVERIFY(!InstallerLauncher::startInstaller(m_dir.filePath("temp/Missing.exe"), &error));
    QVERIFY(!error.isEmpty());
}

// Desktop entry "Exec" parsing as a session does it: string escapes first,
// then quoting, then "%%".
QStringList TestProcesses::parseExec(const QString& value)
{
    QString s;
    for (int i = 0; i < value.size(); ++i) {
        // A backslash at the very end has nothing after it and is kept as it is.
        if (value.at(i) == '\\' && i + 1 < value.size()) {
            const QChar n = value.at(++i);
            s += n == 's' ? QChar(' ') : n == 'n' ? QChar('\n') : n == 't' ? QChar('\t') : n;
        } else {
            s += value.at(i);
        }
    }
    QStringList argv;
    QString cur;
    bool inArg = false, quoted = false;
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (quoted) {
            // Inside quotes, a backslash escapes only ", `, $ or another backslash. Before
            // anything else it is kept literally.
            if (c == '\\' && i + 1 < s.size() && QString("\"`$\\").contains(s.at(i + 1)))
                cur += s.at(++i);
            else if (c == '"')
                quoted = false;
            else
                cur += c;
        } else if (c == ' ') {
            // A run of spaces outside quotes ends at most one argument. Because inArg is false
            // after the first space, no empty arguments are added.
            if (inArg)
                argv << cur;
            cur.clear();
            inArg = false;
        } else if (c == '"') {
            // An opening quote starts an argument even when nothing follows, so "" gives an empty
            // argument.
            quoted = inArg = true;
        } else {
            cur += c;
            inArg = true;
        }
    }
    if (inArg)
        argv << cur;
    // %% is turned back into % only after splitting. For example, /bin/sh "a b" 50%% gives
    // /bin/sh, a b and 50%.
    for (QString& a : argv)
        a.replace("%%", "%");
    return argv;
}

void TestProcesses::logonEntryRunsOnceAndRemovesItself()
{
    const QString note = m_dir.filePath("logon-ran.txt");
    qputenv("LOGON_NOTE", QFile::encodeName(note));
    // The script's name contains a space and a percent sign, so both the quoting and the %% escape
    // are exercised.
    const QString program = script("Set up 100%.exe", "for a in \"$@\"; do printf '[%s]' \"$a\"; done > \"$LOGON_NOTE\"");
    const QStringList args = { "plain", "two words", "\"quoted\" $HOME `id` \\back\\slash", "50%" };

    QString error;
    QVERIFY(!LogonRun::isRegistered());
    QVERIFY2(LogonRun::registerRunOnce(program, args, &error), qPrintable(error));
    // Registering a second time must succeed and replace the first entry.
    QVERIFY2(LogonRun::registerRunOnce(program, args, &error), qPrintable(error)); // replaces
    const QString entry = m_dir.filePath("config/autostart/tavrodiag-setup-once.desktop");
    QCOMPARE(LogonRun::entryPath(), entry);
    QVERIFY(LogonRun::isRegistered());
    // Qt sets ReadUser and WriteUser beside the owner bits for a file the user owns. With those
    // masked out, the entry must be exactly owner read/write.
    QCOMPARE(QFile::permissions(entry) & ~(QFile::ReadUser | QFile::WriteUser), QFile::ReadOwner | QFile::WriteOwner);

    const QString text = QString::fromUtf8(readAll(entry));
    QVERIFY(text.startsWith("[Desktop Entry]\n"));
    QVERIFY(text.contains("\nType=Application\n"));
    // Adding 6 skips past "\nExec=" to the start of the value.
    const int at = text.indexOf("\nExec=") + 6;
    const QString exec = text.mid(at, text.indexOf('\n', at) - at);
    const QStringList argv = parseExec(exec);
    // The entry must start /bin/sh, with at least one item between it and the program. The last
    // five items must be the program and its four arguments, unchanged.
    QVERIFY(argv.size() > 5);
    QCOMPARE(argv.first(), QString("/bin/sh"));
    QCOMPARE(argv.mid(argv.size() - 5), QStringList() << program << args);

    // What the session would do at the next logon.
    QProcess session;
    // The parsed argv is started directly, as a session would start it, with no further shell
    // parsing.
    session.start(argv.first(), argv.mid(1));
    QVERIFY(session.waitForFinished(60000));
    qunsetenv("LOGON_NOTE");
    QCOMPARE(session.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(readAll(note)), "[plain][two words][\"quoted\" $HOME `id` \\back\\slash][50%]");
    // After running once, the entry must have removed its own file.
    QVERIFY(!QFileInfo::exists(entry));
    QVERIFY(!LogonRun::isRegistered());
    // unregister must still return true when no entry is left to remove.
    QVERIFY(LogonRun::unregister());
}

void TestProcesses::logonEntryRefusals()
{
    QString error;
    // A relative program path must be refused, with an error that says it needs to be absolute. A
    // newline inside an argument is refused too, and neither refusal may leave an entry behind.
    QVERIFY(!LogonRun::registerRunOnce("Setup.exe", {}, &error));
    QVERIFY(error.contains("absolute"));
    QVERIFY(!LogonRun::registerRunOnce("/opt/Setup.exe", { "line\nbreak" }, &error));
    QVERIFY(!LogonRun::isRegistered());

    QVERIFY(LogonRun::registerRunOnce("/opt/Setup.exe", {}, &error));
    QVERIFY(LogonRun::unregister());
    QVERIFY(!LogonRun::isRegistered());

    // Windows-form paths are mapped like every other path.
    TempInstallRoot root;
    // A Windows-form path is mapped under the install root before it is written into the entry.
    QVERIFY(LogonRun::registerRunOnce("C:\\Orbel\\temp\\Setup.exe", {}, &error));
    QVERIFY(readAll(LogonRun::entryPath()).contains(QFile::encodeName(root.path() + "/temp/Setup.exe")));
    LogonRun::unregister();
}

void TestProcesses::logonDefaultsToHomeConfig()
{
    // With XDG_CONFIG_HOME unset, the folder must be $HOME/.config/autostart. A relative
    // XDG_CONFIG_HOME must be ignored in the same way.
    qunsetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QFile::encodeName(m_dir.filePath("home")));
    QCOMPARE(LogonRun::autostartDir(), m_dir.filePath("home/.config/autostart"));
    qputenv("XDG_CONFIG_HOME", "relative/ignored");
    QCOMPARE(LogonRun::autostartDir(), m_dir.filePath("home/.config/autostart"));
}

QTEST_GUILESS_MAIN(TestProcesses)
#include "tst_processes.moc"
