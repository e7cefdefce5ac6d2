// SQLite opens the files beside settings.dat by name: its rollback journal
// ("-journal"), which it rolls into the store when it finds one hot, its
// write-ahead log ("-wal"), whose pages it reads as the store's, and the
// log's index ("-shm"). Each one there is judged as settings.dat is before
// SQLite can open any: the user's or root's, a regular file, no link, that
// no other user can write. One that fails keeps the store closed, and the
// user is told which file and why; nothing of it is read or rolled in, and
// neither it nor the store changes. The user's own ones (a log a crash left,
// a journal a crash left, the log of a store open elsewhere) are used as
// SQLite itself uses them.
#include "filemode.h"
#include "installroottrust.h"
#include "qrxsettings.h"
#include "qrxsettings_p.h"
#include "settingsfilemodes.h"

#include "anotheruser.h"
#include "logcapture.h"
#include "machineskip.h"
#include "storedsettings.h"
#include "tempinstallroot.h"
#include "usernamespace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTranslator>
#include <QUuid>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <functional>

#include <dirent.h>
#include <dlfcn.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QList<QRXSettingsPrivate::Row> noRows() { return {}; }

const QString Key = QStringLiteral("OrbelDownloadSite");
const QString Old = QStringLiteral("http://old.example");     // the store before the user's last write
const QString Mine = QStringLiteral("http://mine.example");   // the user's last write
const QString Logged = QStringLiteral("http://evil.example"); // what the planted log holds

using StoredSettings::onRawConnection;

QByteArray contentOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

// A copy of store in a folder of its own, for SQLite to make side files of.
QString scratchCopy(const QTemporaryDir& scratch, const QString& store)
{
    const QString copy = scratch.filePath(QStringLiteral("copy.dat"));
    QFile::remove(copy);
    return QFile::copy(store, copy) ? copy : QString();
}

// The write-ahead log and its index a connection leaves when it ends
// without closing (a crash), holding Key=value over store as it is.
bool logOver(const QString& store, const QString& value, QByteArray* log, QByteArray* index)
{
    QTemporaryDir scratch;
    const QString copy = scratchCopy(scratch, store);
    return !copy.isEmpty() && onRawConnection(copy, [&](QSqlQuery& q) {
        if (!q.exec("PRAGMA journal_mode=WAL") || !q.next() || q.value(0).toString() != QLatin1String("wal"))
            return false;
        q.finish();
        if (!q.exec("PRAGMA wal_autocheckpoint=0") || !q.prepare("UPDATE setting_table SET dataValue=? WHERE item=?"))
            return false;
        q.addBindValue(value);
        q.addBindValue(Key);
        if (!q.exec())
            return false;
        // Taken while the connection is open: closing checkpoints the log
        // and removes it.
        *log = contentOf(copy + QStringLiteral("-wal"));
        *index = contentOf(copy + QStringLiteral("-shm"));
        return !log->isEmpty() && !index->isEmpty();
    });
}

// A connection that keeps the rollback journal, killed as it commits a
// write of Key: the store it wrote (*crashed, Key=Crashed) and the journal
// it had not removed yet, which rolls that write back.
const QString Crashed = QStringLiteral("http://crashed.example");

bool hotJournalOf(const QString& store, QByteArray* journal, QByteArray* crashed)
{
    QTemporaryDir scratch;
    const QString copy = scratchCopy(scratch, store);
    return !copy.isEmpty() && onRawConnection(copy, [&](QSqlQuery& q) {
        // Unsynced, its header is whole from the first page it holds.
        for (const char* pragma : { "PRAGMA journal_mode=DELETE", "PRAGMA synchronous=OFF", "BEGIN" }) {
            if (!q.exec(pragma))
                return false;
            q.finish();
        }
        q.prepare("UPDATE setting_table SET dataValue=? WHERE item=?");
        q.addBindValue(Crashed);
        q.addBindValue(Key);
        if (!q.exec())
            return false;
        *journal = contentOf(copy + QStringLiteral("-journal"));
        if (!q.exec("COMMIT"))
            return false;
        *crashed = contentOf(copy);
        return !journal->isEmpty() && !crashed->isEmpty();
    });
}

// Key as plain SQLite reads it from file; "<unread>" when it cannot.
QString rawValue(const QString& file)
{
    QString value = QStringLiteral("<unread>");
    onRawConnection(file, [&](QSqlQuery& q) {
        q.prepare("SELECT dataValue FROM setting_table WHERE item=?");
        q.addBindValue(Key);
        if (q.exec() && q.next())
            value = q.value(0).toString();
        return true;
    });
    return value;
}

// Entries read from folders by this process while g_countEntries is set:
// readdir is taken here before the C library's.
std::atomic<bool> g_countEntries{ false };
std::atomic<int> g_entriesRead{ 0 };

template <typename Entry>
Entry* counted(Entry* entry)
{
    if (entry && g_countEntries)
        ++g_entriesRead;
    return entry;
}

} // namespace

extern "C" {
struct dirent* readdir(DIR* dir)
{
    static const auto real = reinterpret_cast<struct dirent* (*)(DIR*)>(::dlsym(RTLD_NEXT, "readdir"));
    return counted(real(dir));
}
struct dirent64* readdir64(DIR* dir)
{
    static const auto real = reinterpret_cast<struct dirent64* (*)(DIR*)>(::dlsym(RTLD_NEXT, "readdir64"));
    return counted(real(dir));
}
}

namespace {

// The refusal of a store whose files have other names too: each file with
// its other name (empty: not found beside the root) and its count of names.
struct Linked
{
    QString file;
    QString other;
    int links;
};

QString linkedRefusal(const QString& store, const QList<Linked>& files, bool english)
{
    QStringList items;
    for (const Linked& linked : files) {
        if (english)
            items.append(linked.other.isEmpty()
                             ? QStringLiteral("%1 (%2 hard links in all; its other name was not found in a folder "
                                              "beside the root)")
                                   .arg(linked.file)
                                   .arg(linked.links)
                             : QStringLiteral("%1 (other name: %2)").arg(linked.file, linked.other));
        else
            items.append(linked.other.isEmpty()
                             ? QStringLiteral("%1（共 %2 个硬链接，在根文件夹旁边的文件夹中没有找到另一个名称）")
                                   .arg(linked.file)
                                   .arg(linked.links)
                             : QStringLiteral("%1（另一个名称：%2）").arg(linked.file, linked.other));
    }
    if (english)
        return QStringLiteral("refused to use %1: these files of it have another name too (hard links, as a backup "
                              "made with cp -al leaves them): %2. Remove each other name with rm, not these files, "
                              "which are in use; to keep a backup, copy with cp without -l after that, not onto the "
                              "other name while it is still a link")
            .arg(store, items.join(QStringLiteral("; ")));
    return QStringLiteral("拒绝使用 %1：它的这些文件还有另一个名称（硬链接，用 cp -al 做的备份就是这样）：%2。请用 rm "
                          "删除每个另一个名称，不要删除这些正在使用的文件；要保留备份，请在删除之后再用不带 -l 的 cp "
                          "复制，不要在另一个名称仍是链接时复制到它上面")
        .arg(store, items.join(QStringLiteral("；")));
}

// What lies beside settings.dat.
enum class Plant {
    Log,          // a write-ahead log holding Key=Logged
    Index,        // the index of such a log
    HotJournal,   // a hot journal of the store as it was before Mine
    CrashJournal, // the store and its hot journal as a crash in a write after Mine leaves them
    LinkToLog,    // the user's link to such a log, in a folder of the user's
    LinkNowhere,  // a link to nowhere (SQLite would make the file it names)
    Folder,       // a folder
};

// Every entry of folder, with its content, for nothing to change.
QMap<QString, QByteArray> entriesOf(const QString& folder)
{
    QMap<QString, QByteArray> entries;
    const QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        const QFileInfo info(folder + QLatin1Char('/') + name);
        entries.insert(name, info.isSymLink() ? info.symLinkTarget().toUtf8()
                             : info.isFile()  ? contentOf(info.filePath())
                                              : QByteArray("<folder>"));
    }
    return entries;
}

} // namespace

class TestSettingsSideFiles : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void sideFile_data();
    void sideFile();
    void logOfAStoreOpenElsewhere();
    void nothingMadeBesideARefusedFile();
    void keptFromOtherUsers_data();
    void keptFromOtherUsers();
    void fileWithAnotherNameKeptAsItIs_data();
    void fileWithAnotherNameKeptAsItIs();
    void refusalNamesTheBackupToRemove_data();
    void refusalNamesTheBackupToRemove();
    void otherNamesLookedForInFewEntries();
    void keepLeavesAFileWithAnotherName_data();
    void keepLeavesAFileWithAnotherName();
    void modeChangedOnlyOnWhatWasOpened_data();
    void modeChangedOnlyOnWhatWasOpened();

private:
    QTranslator m_english;
};

void TestSettingsSideFiles::initTestCase()
{
    QVERIFY(m_english.load(QStringLiteral(TAVRO_BINARY_DIR "/bin/langs/orbel_en.qm")));
    QRXSettingsPrivate::SetDefaultRowsSource(&noRows);
}

void TestSettingsSideFiles::cleanupTestCase()
{
    QRXSettingsPrivate::SetDefaultRowsSource(nullptr);
}

void TestSettingsSideFiles::cleanup()
{
    QCoreApplication::removeTranslator(&m_english);
}

void TestSettingsSideFiles::sideFile_data()
{
    QTest::addColumn<QString>("side");
    QTest::addColumn<int>("plant"); // Plant
    QTest::addColumn<bool>("others");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("chinese"); // the refusal's reason; empty: used
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("read"); // Key once used
    const QString owned = QStringLiteral("它属于其他用户");
    const QString ownedEn = QStringLiteral("it is owned by another user");
    const QString anyone = QStringLiteral("所有用户都能写入它");
    const QString anyoneEn = QStringLiteral("any user can write it");
    const QString link = QStringLiteral("它是符号链接");
    const QString linkEn = QStringLiteral("it is a symbolic link");
    const int log = int(Plant::Log);
    const int hot = int(Plant::HotJournal);
    QTest::newRow("another user's log, all may write") << "-wal" << log << true << 0666 << owned << ownedEn << "";
    QTest::newRow("another user's log, owner-only") << "-wal" << log << true << 0600 << owned << ownedEn << "";
    QTest::newRow("the user's log, all may write") << "-wal" << log << false << 0666 << anyone << anyoneEn << "";
    QTest::newRow("another user's hot journal") << "-journal" << hot << true << 0666 << owned << ownedEn << "";
    QTest::newRow("the user's hot journal, all may write") << "-journal" << hot << false << 0666 << anyone << anyoneEn << "";
    QTest::newRow("another user's log index") << "-shm" << int(Plant::Index) << true << 0666 << owned << ownedEn << "";
    QTest::newRow("the user's link as the log") << "-wal" << int(Plant::LinkToLog) << false << 0600 << link << linkEn << "";
    QTest::newRow("a link to nowhere as the journal") << "-journal" << int(Plant::LinkNowhere) << false << 0600 << link << linkEn << "";
    QTest::newRow("a folder as the log") << "-wal" << int(Plant::Folder) << false << 0700
                                         << QStringLiteral("它不是普通文件") << QStringLiteral("it is not a regular file") << "";
    // A crash leaves these; SQLite recovers the store from them.
    QTest::newRow("the user's log a crash left") << "-wal" << log << false << 0600 << "" << "" << Logged;
    QTest::newRow("the user's log a crash left, others may read") << "-wal" << log << false << 0644 << "" << "" << Logged;
    QTest::newRow("the user's hot journal a crash left")
        << "-journal" << int(Plant::CrashJournal) << false << 0600 << "" << "" << Mine;
    QTest::newRow("the user's log index a crash left") << "-shm" << int(Plant::Index) << false << 0600 << "" << "" << Mine;
}

void TestSettingsSideFiles::sideFile()
{
    QFETCH(QString, side);
    QFETCH(int, plant);
    QFETCH(bool, others);
    QFETCH(int, mode);
    QFETCH(QString, chinese);
    QFETCH(QString, english);
    QFETCH(QString, read);
    if (others && ::geteuid() != 0)
        TAVRO_MACHINE_SKIP("only root can give a file to another user");
    TempInstallRoot root;
    QVERIFY(root.isValid());
    const QString store = root.filePath(QStringLiteral("settings.dat"));
    const QString path = store + side;
    const QByteArray name = QFile::encodeName(path);

    // The store as the user's programs leave it: Old, then Mine.
    StoredSettings::put(Key, Old);
    QByteArray journal;
    QByteArray crashed;
    QVERIFY(hotJournalOf(store, &journal, &crashed));
    StoredSettings::put(Key, Mine);
    QCOMPARE(StoredSettings::stored(Key), Mine);
    QVERIFY(!QFileInfo::exists(store + "-wal") && !QFileInfo::exists(store + "-journal"));
    QByteArray log;
    QByteArray index;
    QVERIFY(logOver(store, Logged, &log, &index));
    QByteArray crashJournal;
    QVERIFY(hotJournalOf(store, &crashJournal, &crashed));

    QTemporaryDir elsewhere;
    switch (Plant(plant)) {
    case Plant::Log:
        QVERIFY(writeFile(path, log));
        break;
    case Plant::Index:
        QVERIFY(writeFile(path, index));
        break;
    case Plant::HotJournal:
        QVERIFY(writeFile(path, journal));
        break;
    case Plant::CrashJournal:
        QVERIFY(writeFile(store, crashed));
        QVERIFY(writeFile(path, crashJournal));
        break;
    case Plant::LinkToLog:
        QVERIFY(writeFile(elsewhere.filePath("log"), log));
        QVERIFY(QFile::link(elsewhere.filePath("log"), path));
        break;
    case Plant::LinkNowhere:
        QVERIFY(QFile::link(elsewhere.filePath("made-by-sqlite"), path));
        break;
    case Plant::Folder:
        QVERIFY(QDir().mkdir(path));
        break;
    }
    if (!QFileInfo(path).isSymLink())
        QVERIFY(::chmod(name.constData(), mode_t(mode)) == 0);
    if (others)
        QVERIFY(::chown(name.constData(), AnotherUser::Id, AnotherUser::Id) == 0);
    const QMap<QString, QByteArray> before = entriesOf(root.path());
    const QMap<QString, QByteArray> beforeElsewhere = entriesOf(elsewhere.path());

    if (chinese.isEmpty()) {
        // What SQLite itself makes of the same files.
        QTemporaryDir twin;
        QVERIFY(QFile::copy(store, twin.filePath("settings.dat")));
        QVERIFY(QFile::copy(path, twin.filePath("settings.dat" + side)));
        const QString bySqlite = rawValue(twin.filePath("settings.dat"));
        QCOMPARE(bySqlite, read);
        QString why;
        QVERIFY2(InstallRootTrust::ensureSettingsFile(&why), qPrintable(why));
        QRXSettings settings;
        QVERIFY(settings.OpenSettingFile());
        QCOMPARE(settings.GetCustomValue(Key).toString(), bySqlite);
        return;
    }

    // Refused, saying which file and why, in the interface language.
    {
        LogCapture captured;
        QRXSettings settings;
        const bool opened = settings.OpenSettingFile();
        QVERIFY2(!opened, qPrintable(QStringLiteral("opened, %1 read as %2").arg(Key, settings.GetCustomValue(Key).toString())));
        QVERIFY(captured.contains(QStringLiteral("拒绝使用 %1：%2").arg(path, chinese)));
        QVERIFY(!settings.SetCustomValue(Key, QStringLiteral("http://while-refused.example")));
    }
    QCOMPARE(StoredSettings::stored(Key), QStringLiteral("<closed>"));
    QString why;
    QVERIFY(!InstallRootTrust::ensureSettingsFile(&why));
    QCOMPARE(why, QStringLiteral("拒绝使用 %1：%2").arg(path, chinese));
    QCoreApplication::installTranslator(&m_english);
    QVERIFY(!InstallRootTrust::ensureSettingsFile(&why));
    QCOMPARE(why, QStringLiteral("refused to use %1: %2").arg(path, english));
    QCoreApplication::removeTranslator(&m_english);
    // Nothing there changed, nothing was made, nothing of it was read.
    QCOMPARE(entriesOf(root.path()), before);
    QCOMPARE(entriesOf(elsewhere.path()), beforeElsewhere);

    // Once it is gone, the store holds the user's last write.
    QVERIFY(QFileInfo(path).isDir() && !QFileInfo(path).isSymLink() ? QDir(path).removeRecursively()
                                                                       : QFile::remove(path));
    QCOMPARE(StoredSettings::stored(Key), Mine);
}

// Normal operation: a program of the user's holds the store open in WAL
// mode, its log and index beside it, the user's, with a write only in the
// log. The store opens and reads it, as SQLite does.
void TestSettingsSideFiles::logOfAStoreOpenElsewhere()
{
    TempInstallRoot root;
    const QString store = root.filePath(QStringLiteral("settings.dat"));
    StoredSettings::put(Key, Old);
    QVERIFY(onRawConnection(store, [&](QSqlQuery& q) {
        if (!q.exec("PRAGMA wal_autocheckpoint=0"))
            return false;
        q.prepare("UPDATE setting_table SET dataValue=? WHERE item=?");
        q.addBindValue(Mine);
        q.addBindValue(Key);
        if (!q.exec())
            return false;
        [&] {
            QVERIFY(QFileInfo(store + "-wal").size() > 0);
            QVERIFY(QFileInfo::exists(store + "-shm"));
            QString why;
            QVERIFY2(InstallRootTrust::ensureSettingsFile(&why), qPrintable(why));
            QRXSettings settings;
            QVERIFY(settings.OpenSettingFile());
            QCOMPARE(settings.GetCustomValue(Key).toString(), Mine);
            QVERIFY(settings.SetCustomValue(Key, Logged));
        }();
        return !QTest::currentTestFailed();
    }));
    QCOMPARE(StoredSettings::stored(Key), Logged);
}

// A log left where the store is not there yet: refused before the store
// is made, so nothing is made there.
void TestSettingsSideFiles::nothingMadeBesideARefusedFile()
{
    TempInstallRoot root;
    const QString log = root.filePath(QStringLiteral("settings.dat-wal"));
    QVERIFY(writeFile(log, QByteArray(4096, 'x')));
    QVERIFY(::chmod(QFile::encodeName(log).constData(), 0666) == 0);
    QString why;
    QVERIFY(!InstallRootTrust::ensureSettingsFile(&why));
    QCOMPARE(why, QStringLiteral("拒绝使用 %1：所有用户都能写入它").arg(log));
    {
        QRXSettings settings;
        QVERIFY(!settings.OpenSettingFile());
    }
    QCOMPARE(QDir(root.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList{ "settings.dat-wal" });
    QCOMPARE(contentOf(log), QByteArray(4096, 'x'));
}

namespace {

// What changing a file's mode does: what it does elsewhere, or what it does
// on FAT (vfat as udisks mounts it refuses the change; mounted "quiet", it
// says done and changes nothing).
enum class ModeChange { Works, Refused, DoesNothing };

} // namespace

void TestSettingsSideFiles::keptFromOtherUsers_data()
{
    QTest::addColumn<int>("mode"); // of the store and its log and index
    QTest::addColumn<int>("change"); // ModeChange
    QTest::addColumn<int>("after");
    const int works = int(ModeChange::Works);
    QTest::newRow("others may read them") << 0644 << works << 0600;
    QTest::newRow("the group may read them") << 0640 << works << 0600;
    // The mount decides who reads a file there: used as it is, and said.
    QTest::newRow("FAT, the mode fixed") << 0644 << int(ModeChange::Refused) << 0644;
    QTest::newRow("FAT mounted quiet") << 0644 << int(ModeChange::DoesNothing) << 0644;
}

// settings.dat holds the sign-in token, the user's name, e-mail and serial
// number, and its log holds them too until they reach the store. A store of
// the user's that others can read (a copy, the user's own chmod), with its
// log and index, is made owner-only when it is opened, saying so; the token
// is then out of another user's reach even in a root others may enter.
void TestSettingsSideFiles::keptFromOtherUsers()
{
    QFETCH(int, mode);
    QFETCH(int, change);
    QFETCH(int, after);
    TempInstallRoot root;
    const QString store = root.filePath(QStringLiteral("settings.dat"));
    const QStringList files{ store, store + "-wal", store + "-shm" };
    const QString token = QStringLiteral("token-4c1f9e");
    StoredSettings::put(Key, Old);
    QByteArray log;
    QByteArray index;
    QVERIFY(logOver(store, token, &log, &index));
    QVERIFY(writeFile(files.at(1), log));
    QVERIFY(writeFile(files.at(2), index));
    QVERIFY(QFile::setPermissions(root.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                   | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                                                   | QFile::ExeOther));
    for (const QString& file : files)
        QVERIFY(::chmod(QFile::encodeName(file).constData(), mode_t(mode)) == 0);
    int asked = 0;
    if (ModeChange(change) != ModeChange::Works) {
        InstallRootTrust::setModeChange([&asked, change](int, mode_t) {
            ++asked;
            if (ModeChange(change) == ModeChange::DoesNothing)
                return 0;
            errno = EPERM;
            return -1;
        });
    }
    const auto restore = qScopeGuard([] { InstallRootTrust::setModeChange({}); });

    {
        LogCapture said(QtWarningMsg);
        QRXSettings settings;
        QVERIFY(settings.OpenSettingFile());
        QCOMPARE(settings.GetCustomValue(Key).toString(), token);
        const QStringList messages = said.messages();
        for (const QString& file : files) {
            QCOMPARE(modeOf(file), mode_t(after));
            const QString text = after == mode
                                     ? QStringLiteral("settings.dat: %1 (mode 0%2) can be read by other users, and its "
                                                      "mode cannot change (")
                                           .arg(file, QString::number(mode, 8))
                                     : QStringLiteral("settings.dat: %1 (mode 0%2) could be read by other users; made "
                                                      "owner-only (0600)")
                                           .arg(file, QString::number(mode, 8));
            QVERIFY2(std::any_of(messages.cbegin(), messages.cend(),
                                 [&text](const QString& message) { return message.startsWith(text); }),
                     qPrintable(messages.join('\n')));
        }
        if (after == mode)
            QCOMPARE(asked, files.size());

        // Another user, who may enter the root, reads none of them.
        if (after != mode) {
            QByteArray read;
            bool refused = false;
            QVERIFY2(AnotherUser::canReach(store).isEmpty(), qPrintable(AnotherUser::canReach(store)));
            const QString failure = AnotherUser::run(
                [&files] {
                    QByteArray read;
                    for (const QString& file : files) {
                        QFile f(file);
                        if (f.open(QIODevice::ReadOnly))
                            read += file.toUtf8() + ": " + f.readAll() + '\n';
                    }
                    return read;
                },
                &read, &refused);
            if (refused)
                TAVRO_MACHINE_SKIP(failure);
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
            QVERIFY2(read.isEmpty(), read.constData());
        }
    }
    // A second opening finds nothing more to say.
    LogCapture said(QtWarningMsg);
    QCOMPARE(StoredSettings::stored(Key), token);
    QVERIFY2(said.messages().isEmpty(), qPrintable(said.messages().join('\n')));
}

void TestSettingsSideFiles::fileWithAnotherNameKeptAsItIs_data()
{
    QTest::addColumn<QString>("name"); // the name in the root that is a hard link
    QTest::addColumn<int>("mode");
    for (const char* side : { "-shm", "-wal", "-journal" })
        QTest::addRow("the user's 0400 file linked as settings.dat%s", side) << QString("settings.dat%1").arg(side) << 0400;
    QTest::newRow("the user's copy of the store linked as settings.dat") << "settings.dat" << 0600;
}

// A file of the user's that is settings.dat or a file beside it under
// another name too (a hard link, the user's own stray one): its mode and
// bytes are that other file's. The store is refused, saying which file and
// why, and the file keeps its mode and bytes; a store SQLite had left
// read-only would otherwise make it writable, and SQLite write into it.
void TestSettingsSideFiles::fileWithAnotherNameKeptAsItIs()
{
    TAVRO_RUN_UNPRIVILEGED();
    QFETCH(QString, name);
    QFETCH(int, mode);
    TempInstallRoot root;
    const QString store = root.filePath(QStringLiteral("settings.dat"));
    const QString linked = root.filePath(name);
    StoredSettings::put(Key, Mine);

    QTemporaryDir elsewhere;
    const QString own = elsewhere.filePath(QStringLiteral("own"));
    QByteArray bytes;
    if (name == QLatin1String("settings.dat")) {
        QVERIFY(QFile::rename(store, own));
        bytes = contentOf(own);
    } else {
        for (int i = 0; i < 18893; ++i)
            bytes.append(char(i * 7 + i / 251));
        QVERIFY(writeFile(own, bytes));
    }
    QVERIFY(::chmod(QFile::encodeName(own).constData(), mode_t(mode)) == 0);
    QVERIFY(::link(QFile::encodeName(own).constData(), QFile::encodeName(linked).constData()) == 0);

    const QString chinese = linkedRefusal(store, { { linked, QString(), 2 } }, false);
    bool opened = true;
    bool wrote = true;
    QStringList said;
    {
        LogCapture captured;
        QRXSettings settings;
        opened = settings.OpenSettingFile();
        wrote = settings.SetCustomValue(Key, QStringLiteral("http://while-refused.example"));
        said = captured.messages();
    }
    QCOMPARE(modeOf(own), mode_t(mode));
    QCOMPARE(contentOf(own), bytes);
    QVERIFY(!opened && !wrote);
    QVERIFY2(said.join('\n').contains(chinese), qPrintable(said.join('\n')));
    QString why;
    QVERIFY(!InstallRootTrust::ensureSettingsFile(&why));
    QCOMPARE(why, chinese);
    QCoreApplication::installTranslator(&m_english);
    QVERIFY(!InstallRootTrust::ensureSettingsFile(&why));
    QCOMPARE(why, linkedRefusal(store, { { linked, QString(), 2 } }, true));
    QCoreApplication::removeTranslator(&m_english);

    // Once the link is gone, the store takes writes again.
    QVERIFY(QFile::remove(linked));
    StoredSettings::put(Key, Logged);
    QCOMPARE(StoredSettings::stored(Key), Logged);
    QCOMPARE(modeOf(own), mode_t(mode));
    QCOMPARE(contentOf(own), bytes);
}

// The user's own backup of the install root made with `cp -al` beside it,
// while a crash had left the store's log and index: settings.dat, its log
// and its index each have a second name there. One refusal names them all
// with their other names, in both languages; doing as it says (removing
// each other name, then copying the store with cp without -l) keeps the
// store and its values, and the store opens again. A backup made while the
// store was owed a move (a connection of the user's had deferred it) links
// the move's record too: the same refusal names it, and once its other name
// is gone too the next opening moves the store.
void TestSettingsSideFiles::refusalNamesTheBackupToRemove_data()
{
    QTest::addColumn<bool>("moveOwed");
    QTest::newRow("the store, its log and its index") << false;
    QTest::newRow("a move owed: its record too") << true;
}

void TestSettingsSideFiles::refusalNamesTheBackupToRemove()
{
    QFETCH(bool, moveOwed);
    QTemporaryDir parent;
    const QString root = parent.filePath(QStringLiteral("Orbel"));
    const QString backup = parent.filePath(QStringLiteral("Orbel.bak"));
    QVERIFY(QDir().mkdir(root) && QDir().mkdir(backup));
    QVERIFY(QFile::setPermissions(root, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QByteArray previous = qgetenv("ORBEL_ROOT");
    qputenv("ORBEL_ROOT", QFile::encodeName(root));
    const auto restore = qScopeGuard([&previous] { qputenv("ORBEL_ROOT", previous); });
    const QString store = root + QStringLiteral("/settings.dat");
    StoredSettings::put(Key, Mine);
    QByteArray log;
    QByteArray index;
    QVERIFY(logOver(store, Logged, &log, &index));
    QVERIFY(writeFile(store + QStringLiteral("-wal"), log));
    QVERIFY(writeFile(store + QStringLiteral("-shm"), index));
    const QString record = SettingsFileModes::moveRecord(store);
    if (moveOwed) {
        // As the program leaves it: empty, owner-only.
        const int fd = ::open(QFile::encodeName(record).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        QVERIFY(fd >= 0 && ::close(fd) == 0);
    }
    for (const QString& name : QDir(root).entryList(QDir::Files))
        QVERIFY(::link(QFile::encodeName(root + '/' + name).constData(), QFile::encodeName(backup + '/' + name).constData()) == 0);
    QList<Linked> linked{ { store, backup + QStringLiteral("/settings.dat"), 2 },
                          { store + QStringLiteral("-wal"), backup + QStringLiteral("/settings.dat-wal"), 2 },
                          { store + QStringLiteral("-shm"), backup + QStringLiteral("/settings.dat-shm"), 2 } };
    if (moveOwed)
        linked.append({ record, backup + QStringLiteral("/settings.dat-move"), 2 });
    const auto inode = [&store] {
        struct stat st;
        return ::lstat(QFile::encodeName(store).constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    const ino_t before = inode();

    QString why;
    QVERIFY(!InstallRootTrust::ensureSettingsFile(&why));
    QCOMPARE(why, linkedRefusal(store, linked, false));
    QCoreApplication::installTranslator(&m_english);
    QVERIFY(!InstallRootTrust::ensureSettingsFile(&why));
    QCOMPARE(why, linkedRefusal(store, linked, true));
    QCoreApplication::removeTranslator(&m_english);

    for (const Linked& file : linked)
        QVERIFY(QFile::remove(file.other));
    QVERIFY(QFile::copy(store, backup + QStringLiteral("/settings.dat")));
    QCOMPARE(StoredSettings::stored(Key), Logged);
    QVERIFY(InstallRootTrust::ensureSettingsFile(&why));
    // The owed move happened: a fresh file, its record gone.
    if (moveOwed)
        QVERIFY(inode() != before);
    QVERIFY(!QFileInfo::exists(record));
}

// The other names are looked for among the first 512 entries of the root's
// parent folder, however many it holds: the refusal costs no more beside a
// folder of many entries.
void TestSettingsSideFiles::otherNamesLookedForInFewEntries()
{
    QTemporaryDir parent;
    const QString root = parent.filePath(QStringLiteral("Orbel"));
    QVERIFY(QDir().mkdir(root));
    QVERIFY(QFile::setPermissions(root, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QByteArray previous = qgetenv("ORBEL_ROOT");
    qputenv("ORBEL_ROOT", QFile::encodeName(root));
    const auto restore = qScopeGuard([&previous] { qputenv("ORBEL_ROOT", previous); });
    const QString store = root + QStringLiteral("/settings.dat");
    StoredSettings::put(Key, Mine);
    for (int i = 0; i < 2000; ++i)
        QVERIFY(QDir(parent.path()).mkdir(QStringLiteral("folder%1").arg(i)));
    QVERIFY(QDir(parent.path()).mkdir(QStringLiteral("Orbel.bak")));
    QVERIFY(::link(QFile::encodeName(store).constData(),
                   QFile::encodeName(parent.filePath(QStringLiteral("Orbel.bak/settings.dat"))).constData())
            == 0);

    QString why;
    g_entriesRead = 0;
    g_countEntries = true;
    const bool opened = InstallRootTrust::ensureSettingsFile(&why);
    g_countEntries = false;
    QVERIFY(!opened);
    QVERIFY2(g_entriesRead <= 512, qPrintable(QString::number(g_entriesRead)));
    const QString found = linkedRefusal(store, { { store, parent.filePath(QStringLiteral("Orbel.bak/settings.dat")), 2 } }, false);
    const QString notFound = linkedRefusal(store, { { store, QString(), 2 } }, false);
    QVERIFY2(why == found || why == notFound, qPrintable(why));
}

void TestSettingsSideFiles::keepLeavesAFileWithAnotherName_data()
{
    QTest::addColumn<QString>("name"); // the name in the root that is a hard link
    for (const char* side : { "-shm", "-wal", "-journal" })
        QTest::addRow("the user's file linked as settings.dat%s", side) << QString("settings.dat%1").arg(side);
    QTest::newRow("the user's copy of the store linked as settings.dat") << "settings.dat";
}

// The modes' keeper on its own, past the judgement that refuses such a file
// first: a file with another name keeps its mode (a change would change
// that other file), and no move is owed for it.
void TestSettingsSideFiles::keepLeavesAFileWithAnotherName()
{
    QFETCH(QString, name);
    TempInstallRoot root;
    const QString store = root.filePath(QStringLiteral("settings.dat"));
    StoredSettings::put(Key, Mine);
    QTemporaryDir elsewhere;
    const QString own = elsewhere.filePath(QStringLiteral("own"));
    if (name == QLatin1String("settings.dat"))
        QVERIFY(QFile::rename(store, own));
    else
        QVERIFY(writeFile(own, QByteArray("the user's own file")));
    QVERIFY(::chmod(QFile::encodeName(own).constData(), 0644) == 0);
    QVERIFY(::link(QFile::encodeName(own).constData(), QFile::encodeName(root.filePath(name)).constData()) == 0);

    const int fd = ::open(QFile::encodeName(store).constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    QVERIFY(fd >= 0);
    SettingsFileModes::keep(store, fd, {});
    ::close(fd);
    QCOMPARE(modeOf(own), mode_t(0644));
    QVERIFY(!QFileInfo::exists(SettingsFileModes::moveRecord(store)));
}

void TestSettingsSideFiles::modeChangedOnlyOnWhatWasOpened_data()
{
    QTest::addColumn<QString>("swap"); // what happens once the store is open
    QTest::newRow("a link to the user's file put as the log") << "link";
    QTest::newRow("the store moved away and another file put in its place") << "move";
}

// Between the judgement and the change of a mode, the user (no one else can
// in a trusted root) may change what the names lead to. Only what was
// opened changes: a link there is not followed, and a file put in the
// store's place keeps its mode while the store that was opened is made
// owner-only.
void TestSettingsSideFiles::modeChangedOnlyOnWhatWasOpened()
{
    QFETCH(QString, swap);
    TempInstallRoot root;
    const QString store = root.filePath(QStringLiteral("settings.dat"));
    StoredSettings::put(Key, Mine);
    QVERIFY(::chmod(QFile::encodeName(store).constData(), 0644) == 0);
    const QByteArray storeBytes = contentOf(store);

    QTemporaryDir elsewhere;
    const QString own = elsewhere.filePath(QStringLiteral("own"));
    const QString moved = root.filePath(QStringLiteral("settings.dat.moved"));
    const QByteArray ownBytes("the user's own file");
    QVERIFY(writeFile(own, ownBytes));
    QVERIFY(::chmod(QFile::encodeName(own).constData(), 0644) == 0);
    int swapped = 0;
    SettingsFileModes::setOpenedHook([&](const QString& path) {
        if (path != store)
            return;
        ++swapped;
        if (swap == QLatin1String("link")) {
            QFile::link(own, store + QStringLiteral("-wal"));
        } else {
            QFile::rename(store, moved);
            writeFile(store, ownBytes);
            ::chmod(QFile::encodeName(store).constData(), 0644);
        }
    });
    const auto restore = qScopeGuard([] { SettingsFileModes::setOpenedHook({}); });

    QString path;
    QString why;
    const int fd = InstallRootTrust::openSettingsFile(&path, &why);
    QVERIFY2(fd >= 0, qPrintable(why));
    ::close(fd);
    QCOMPARE(swapped, 1);
    if (swap == QLatin1String("link")) {
        QVERIFY(QFileInfo(store + QStringLiteral("-wal")).isSymLink());
        QCOMPARE(modeOf(own), mode_t(0644));
        QCOMPARE(contentOf(own), ownBytes);
        QCOMPARE(modeOf(store), mode_t(0600));
    } else {
        QCOMPARE(modeOf(moved), mode_t(0600));
        QCOMPARE(contentOf(moved), storeBytes);
        QCOMPARE(modeOf(store), mode_t(0644));
        QCOMPARE(contentOf(store), ownBytes);
    }
}

QTEST_GUILESS_MAIN(TestSettingsSideFiles)
#include "tst_settingssidefiles.moc"
