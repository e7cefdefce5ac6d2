// The judgement of the install root where what a test sees depends on the
// order of its steps: the root's link changed between the walk that judges
// the way and the opening of the folder; a file named in the root through a
// link; a private group known where the system lists no users, and one it
// cannot tell said so; a missing root, and every reason the system gives
// for a root it cannot look at, said in the interface language.
#include "installroottrust.h"

#include "machineskip.h"
#include "tempinstallroot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <cerrno>
#include <dlfcn.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A folder that goes (as its owner may remove it) at the second look at it,
// while lookedAt counts the looks.
QByteArray g_goesAtSecondLook;
int g_lookedAt = 0;
// A path every look at fails with this errno (0: none), while looksFailed
// counts the looks.
QByteArray g_failingPath;
int g_failsWith = 0;
int g_looksFailed = 0;

} // namespace

// Every lstat of the program and its libraries comes here first.
extern "C" int lstat(const char* path, struct stat* st) noexcept
{
    using Lstat = int (*)(const char*, struct stat*);
    static const Lstat system = reinterpret_cast<Lstat>(::dlsym(RTLD_NEXT, "lstat"));
    if (!g_goesAtSecondLook.isEmpty() && g_goesAtSecondLook == path && ++g_lookedAt == 2)
        ::rmdir(path);
    if (g_failsWith != 0 && g_failingPath == path) {
        ++g_looksFailed;
        errno = g_failsWith;
        return -1;
    }
    return system(path, st);
}

namespace {

bool madeAs(const QString& path, mode_t mode)
{
    const QByteArray name = QFile::encodeName(path);
    return ::mkdir(name.constData(), 0700) == 0 && ::chmod(name.constData(), mode) == 0;
}

// The account database of a directory service: what getgrgid, getpwnam and
// getpwuid answer, and the users it lists (none, or some).
struct Directory
{
    QByteArray groupName;
    QList<QByteArray> memberNames;
    bool groupKnown = true;
    QByteArray userName;
    quint32 userGroup = 0;
    bool userKnown = true;
    QVector<QPair<quint32, quint32>> listed; // uid, primary gid
    QMap<QByteArray, quint32> named;
    QMap<quint32, quint32> others; // the primary groups of users named, the user aside

    InstallRootTrust::AccountDatabase database() const
    {
        InstallRootTrust::AccountDatabase db;
        db.group = [this](quint32, QByteArray* name, QList<QByteArray>* members) {
            *name = groupName;
            *members = memberNames;
            return groupKnown;
        };
        db.userNamed = [this](const QByteArray& name, quint32* uid) {
            *uid = named.value(name);
            return named.contains(name);
        };
        db.user = [this](quint32 uid, QByteArray* name, quint32* gid) {
            if (others.contains(uid)) {
                *name = named.key(uid);
                *gid = others.value(uid);
                return true;
            }
            *name = userName;
            *gid = userGroup;
            return userKnown;
        };
        db.listUsers = [this](const std::function<void(quint32, quint32)>& each) {
            for (const auto& user : listed)
                each(user.first, user.second);
        };
        return db;
    }
};

} // namespace

Q_DECLARE_METATYPE(Directory)

class TestInstallRootTrust : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void rootChangedBetweenWalkAndOpen();
    void readThroughLinks_data();
    void readThroughLinks();
    void privateGroupWithoutListing_data();
    void privateGroupWithoutListing();
    void groupNotToldSaysSo_data();
    void groupNotToldSaysSo();
    void everyReasonInTheInterfaceLanguage_data();
    void everyReasonInTheInterfaceLanguage();
    void missingRootInTheInterfaceLanguage();
    void rootGoneWhileJudgedForReading();

private:
    QTranslator m_english;
};

void TestInstallRootTrust::initTestCase()
{
    QVERIFY(m_english.load(QStringLiteral(TAVRO_BINARY_DIR "/bin/langs/orbel_en.qm")));
}

void TestInstallRootTrust::cleanup()
{
    InstallRootTrust::setGroupLookup({});
    InstallRootTrust::setAccountDatabase({});
    QCoreApplication::removeTranslator(&m_english);
}

// The root is the user's link to a folder whose way is judged; the link is
// pointed elsewhere, to a folder on a way any user can write, once the walk
// has judged the way and before the folder is opened. What was judged is no
// longer where the root leads: refused, and nothing is made at either.
void TestInstallRootTrust::rootChangedBetweenWalkAndOpen()
{
    QTemporaryDir room;
    // The way to the judged folder passes a folder of the user's own group,
    // whose judging asks the account database: the moment to act.
    const QString way = room.filePath(QStringLiteral("way"));
    const QString judged = way + QStringLiteral("/Orbel");
    const QString open = room.filePath(QStringLiteral("open"));
    const QString elsewhere = open + QStringLiteral("/Orbel");
    QVERIFY(madeAs(way, 0770) && madeAs(judged, 0700) && madeAs(open, 0777) && madeAs(elsewhere, 0700));
    const QString root = room.filePath(QStringLiteral("root"));
    QVERIFY(QFile::link(judged, root));
    int asked = 0;
    InstallRootTrust::setGroupLookup([&](quint32, QVector<quint32>*, QVector<quint32>* primaryOf) {
        primaryOf->append(quint32(::geteuid()));
        if (++asked == 1) {
            QFile::remove(root);
            QFile::link(elsewhere, root);
        }
        return true;
    });
    TempInstallRoot guard;
    qputenv("ORBEL_ROOT", QFile::encodeName(root));
    QString why;
    QVERIFY(!InstallRootTrust::ensureSettingsFile(&why));
    QVERIFY(asked > 0);
    QCOMPARE(why, QStringLiteral("拒绝使用 安装根目录 %1：检查时它指向的文件夹变了").arg(root));
    QCOMPARE(QDir(judged).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    QCOMPARE(QDir(elsewhere).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    // Judged where it leads now, it is refused for its way.
    QVERIFY(!InstallRootTrust::ensureSettingsFile(&why));
    QCOMPARE(why, QStringLiteral("拒绝使用 安装根目录 %1：途经的文件夹 %2 所有用户都能写入").arg(root, open));
}

void TestInstallRootTrust::readThroughLinks_data()
{
    QTest::addColumn<bool>("trusted"); // the root
    QTest::addColumn<QString>("file"); // relative to the room; "root" is the root
    QTest::addColumn<bool>("mayRead");
    QTest::newRow("in a refused root") << false << "root/Version.txt" << false;
    QTest::newRow("in a refused root, through a link to it") << false << "link/Version.txt" << false;
    QTest::newRow("in a refused root, through a link to a folder in it") << false << "deeper/Version.txt" << false;
    QTest::newRow("in a refused root, through a link and back out") << false << "link/../elsewhere/Version.txt" << true;
    QTest::newRow("outside a refused root") << false << "elsewhere/Version.txt" << true;
    QTest::newRow("beside a refused root, by a longer name") << false << "root2/Version.txt" << true;
    QTest::newRow("in a trusted root, through a link to it") << true << "link/Version.txt" << true;
}

// A file read from the root is read only while the root is trusted, however
// the path to it is written.
void TestInstallRootTrust::readThroughLinks()
{
    QFETCH(bool, trusted);
    QFETCH(QString, file);
    QFETCH(bool, mayRead);
    QTemporaryDir room;
    const QString root = room.filePath(QStringLiteral("root"));
    QVERIFY(madeAs(root, trusted ? 0700 : 0777) && madeAs(root + QStringLiteral("/module"), 0700));
    QVERIFY(madeAs(room.filePath(QStringLiteral("elsewhere")), 0700));
    QVERIFY(madeAs(room.filePath(QStringLiteral("root2")), 0700));
    QVERIFY(QFile::link(root, room.filePath(QStringLiteral("link"))));
    QVERIFY(QFile::link(root + QStringLiteral("/module"), room.filePath(QStringLiteral("deeper"))));
    TempInstallRoot guard;
    qputenv("ORBEL_ROOT", QFile::encodeName(root));
    QString why;
    QCOMPARE(InstallRootTrust::mayRead(room.filePath(file), &why), mayRead);
    QCOMPARE(why, mayRead ? QString() : QStringLiteral("拒绝使用 安装根目录 %1：所有用户都能写入它").arg(root));
}

void TestInstallRootTrust::privateGroupWithoutListing_data()
{
    QTest::addColumn<Directory>("directory");
    QTest::addColumn<bool>("isPrivate");
    QTest::addColumn<int>("standing");
    const int Private = int(InstallRootTrust::GroupStanding::Private);
    const int Shared = int(InstallRootTrust::GroupStanding::Shared);
    const int Unsure = int(InstallRootTrust::GroupStanding::Unsure);
    const quint32 me = 1000;
    Directory own;
    own.groupName = "ann";
    own.userName = "ann";
    own.userGroup = 77;
    own.named = { { "ann", me }, { "bob", 1001 } };
    QTest::newRow("the user's own group, no user listed") << own << true << Private;
    Directory listed = own;
    listed.listed = { { me, 77 }, { 1002, 100 } };
    QTest::newRow("the user's own group, users listed") << listed << true << Private;
    Directory member = own;
    member.memberNames = { "ann" };
    QTest::newRow("the user's own group, the user a member") << member << true << Private;
    Directory staff = own;
    staff.groupName = "staff";
    staff.listed = { { me, 77 } };
    // Anyone the listing leaves out could have it as primary group.
    QTest::newRow("another name, only the user listed") << staff << false << Unsure;
    Directory shared = own;
    shared.listed = { { me, 77 }, { 1001, 77 } };
    QTest::newRow("the user's name, another user listed with it") << shared << false << Shared;
    Directory withBob = own;
    withBob.memberNames = { "bob" };
    QTest::newRow("another member") << withBob << false << Shared;
    Directory stranger = own;
    stranger.memberNames = { "carl" };
    QTest::newRow("a member that is no user") << stranger << false << Shared;
    Directory notPrimary = own;
    notPrimary.userGroup = 78;
    QTest::newRow("not the user's primary group") << notPrimary << false << Shared;
    Directory noUser = own;
    noUser.userKnown = false;
    QTest::newRow("the user unknown") << noUser << false << Unsure;
    Directory noGroup = own;
    noGroup.groupKnown = false;
    QTest::newRow("the group unknown") << noGroup << false << Unsure;
    Directory soleMember = staff;
    soleMember.memberNames = { "ann" };
    QTest::newRow("another name, the user its sole member") << soleMember << false << Unsure;
    Directory supplementary = own;
    supplementary.groupName = "staff";
    supplementary.userGroup = 78;
    supplementary.memberNames = { "ann" };
    QTest::newRow("another name, the user its sole member, not primary") << supplementary << false << Unsure;
    Directory notTheUsers = supplementary;
    notTheUsers.memberNames.clear();
    QTest::newRow("not the user's group at all") << notTheUsers << false << Shared;
    Directory sharedStaff = soleMember;
    sharedStaff.memberNames = { "ann", "bob" };
    QTest::newRow("another name, another member") << sharedStaff << false << Shared;
    // A group bearing another user's name is known to be that user's
    // private group when it is that user's primary group.
    Directory bobs = supplementary;
    bobs.groupName = "bob";
    bobs.others = { { 1001, 77 } };
    QTest::newRow("another user's name and primary group, the user its sole member") << bobs << false << Shared;
    Directory bobsUnknownUser = bobs;
    bobsUnknownUser.userKnown = false;
    bobsUnknownUser.memberNames.clear();
    QTest::newRow("another user's name and primary group, the user unknown") << bobsUnknownUser << false << Shared;
    Directory bobsNotPrimary = bobs;
    bobsNotPrimary.others = { { 1001, 99 } };
    QTest::newRow("another user's name, not that user's primary group") << bobsNotPrimary << false << Unsure;
}

// A directory service may list none of its users: the user's private group
// is known by the user's own entry and the group's name, and a listing only
// adds users it might be shared with.
void TestInstallRootTrust::privateGroupWithoutListing()
{
    QFETCH(Directory, directory);
    QFETCH(bool, isPrivate);
    QFETCH(int, standing);
    InstallRootTrust::setAccountDatabase(directory.database());
    QCOMPARE(InstallRootTrust::isPrivateGroup(1000, 77), isPrivate);
    QCOMPARE(int(InstallRootTrust::standingOfGroup(1000, 77)), standing);
}

void TestInstallRootTrust::groupNotToldSaysSo_data()
{
    QTest::addColumn<QString>("where"); // the folder the group can write
    QTest::addColumn<QByteArray>("groupName");
    QTest::addColumn<QList<QByteArray>>("memberNames");
    QTest::addColumn<QString>("chinese"); // empty: used
    QTest::addColumn<QString>("english");
    const QString unsure = QStringLiteral("而程序无法判断该组是否只属于您");
    const QString unsureEnglish = QStringLiteral("and the program cannot tell whether that group is yours alone");
    const QList<QByteArray> none;
    const QList<QByteArray> onlyAnn{ "ann" };
    QTest::newRow("the root, a group named after the user") << "root" << QByteArray("ann") << none << "" << "";
    QTest::newRow("the root, another name, the user its sole member")
        << "root" << QByteArray("staff") << onlyAnn << "拒绝使用 安装根目录 <root>：组 <group> 能写入它，" + unsure
        << "refused to use the install root <root>: the group <group> can write it, " + unsureEnglish;
    QTest::newRow("the root, another name, no member listed")
        << "root" << QByteArray("staff") << none << "拒绝使用 安装根目录 <root>：组 <group> 能写入它，" + unsure
        << "refused to use the install root <root>: the group <group> can write it, " + unsureEnglish;
    QTest::newRow("the root, another name, another member")
        << "root" << QByteArray("staff") << QList<QByteArray>{ "ann", "bob" }
        << "拒绝使用 安装根目录 <root>：组 <group> 能写入它，而该组不只属于您"
        << "refused to use the install root <root>: the group <group> can write it, a group not yours alone";
    QTest::newRow("a folder on the way, another name, the user its sole member")
        << "way" << QByteArray("staff") << onlyAnn
        << "拒绝使用 安装根目录 <root>：途经的文件夹 <folder> 组 <group> 能写入，" + unsure
        << "refused to use the install root <root>: the folder <folder> on the way to it can be written by the group "
           "<group>, "
               + unsureEnglish;
    QTest::newRow("the folder the user's link leads to, another name, the user its sole member")
        << "link" << QByteArray("staff") << onlyAnn
        << "拒绝使用 <root>/Update：它是指向组 <group> 能写入的文件夹的符号链接，" + unsure
        << "refused to use <root>/Update: it is a symbolic link to a folder its group <group> can write, " + unsureEnglish;
}

// A folder the user's group can write, in a database that does not say
// whether another user has that group: refused, saying that it cannot be
// told, not that the group is another user's too.
void TestInstallRootTrust::groupNotToldSaysSo()
{
    QFETCH(QString, where);
    QFETCH(QByteArray, groupName);
    QFETCH(QList<QByteArray>, memberNames);
    QFETCH(QString, chinese);
    QFETCH(QString, english);
    QTemporaryDir room;
    const QString way = room.filePath(QStringLiteral("way"));
    const QString root = way + QStringLiteral("/Orbel");
    const QString target = room.filePath(QStringLiteral("elsewhere"));
    QVERIFY(madeAs(way, where == QLatin1String("way") ? 0770 : 0700));
    QVERIFY(madeAs(root, where == QLatin1String("root") ? 0770 : 0700));
    QVERIFY(madeAs(target, 0770));
    const QString folder = where == QLatin1String("way") ? way : where == QLatin1String("root") ? root : target;
    Directory directory;
    directory.groupName = groupName;
    directory.memberNames = memberNames;
    directory.userName = "ann";
    directory.userGroup = QFileInfo(folder).groupId();
    directory.named = { { "ann", quint32(::geteuid()) }, { "bob", quint32(::geteuid()) + 1 } };
    InstallRootTrust::setAccountDatabase(directory.database());
    TempInstallRoot guard;
    qputenv("ORBEL_ROOT", QFile::encodeName(root));
    const bool link = where == QLatin1String("link");
    if (link)
        QVERIFY(QFile::link(target, root + QStringLiteral("/Update")));
    const auto judge = [link](QString* why) {
        return link ? InstallRootTrust::ensureFolder(QStringLiteral("Update"), why) : InstallRootTrust::ensureRoot(why);
    };
    const auto filled = [&](QString text) {
        const struct group* g = ::getgrgid(QFileInfo(folder).groupId());
        return text.replace(QLatin1String("<root>"), root)
            .replace(QLatin1String("<folder>"), folder)
            .replace(QLatin1String("<group>"), g ? QString::fromLocal8Bit(g->gr_name) : QString::number(QFileInfo(folder).groupId()));
    };
    QString why;
    QCOMPARE(judge(&why), chinese.isEmpty());
    QCOMPARE(why, filled(chinese));
    QCoreApplication::installTranslator(&m_english);
    why.clear();
    QCOMPARE(judge(&why), english.isEmpty());
    QCOMPARE(why, filled(english));
}

void TestInstallRootTrust::everyReasonInTheInterfaceLanguage_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("chinese");
    QTest::addColumn<QString>("english");
    QTest::newRow("ENOENT") << ENOENT << "没有这个文件或文件夹" << "no such file or folder";
    QTest::newRow("EACCES") << EACCES << "没有权限" << "permission denied";
    QTest::newRow("EPERM") << EPERM << "不允许这样做" << "operation not permitted";
    QTest::newRow("ENOTDIR") << ENOTDIR << "路径中有一处不是文件夹" << "a part of the path is not a folder";
    QTest::newRow("ELOOP") << ELOOP << "符号链接太多" << "too many symbolic links";
    QTest::newRow("ENAMETOOLONG") << ENAMETOOLONG << "名称太长" << "the name is too long";
    QTest::newRow("EROFS") << EROFS << "文件系统只读" << "the file system is read-only";
    QTest::newRow("ENOSPC") << ENOSPC << "磁盘已满" << "no space left on the disk";
    QTest::newRow("EDQUOT") << EDQUOT << "超出磁盘配额" << "the disk quota is exceeded";
    QTest::newRow("EIO") << EIO << "输入输出错误" << "input/output error";
    QTest::newRow("EMFILE") << EMFILE << "打开的文件太多" << "too many open files";
    QTest::newRow("ENFILE") << ENFILE << "打开的文件太多" << "too many open files";
    QTest::newRow("ENOMEM") << ENOMEM << "内存不足" << "out of memory";
    QTest::newRow("any other (EOVERFLOW)") << EOVERFLOW << QStringLiteral("系统错误 %1").arg(EOVERFLOW)
                                           << QStringLiteral("system error %1").arg(EOVERFLOW);
}

// A root the system does not let the program look at, for whatever reason,
// says that reason in the interface language, read or signed in to alike;
// one that may be there (any reason but its absence) is never taken for a
// missing one to make, where the reason would be lost.
void TestInstallRootTrust::everyReasonInTheInterfaceLanguage()
{
    QFETCH(int, error);
    QFETCH(QString, chinese);
    QFETCH(QString, english);
    QTemporaryDir room;
    const QString root = room.filePath(QStringLiteral("Orbel"));
    QVERIFY(madeAs(root, 0700));
    TempInstallRoot guard;
    qputenv("ORBEL_ROOT", QFile::encodeName(root));
    g_failingPath = QFile::encodeName(root);
    g_failsWith = error;
    g_looksFailed = 0;
    const auto stop = qScopeGuard([] { g_failsWith = 0; });
    QString path;
    QString why;
    QCOMPARE(InstallRootTrust::openSettingsFile(&path, &why), -1);
    if (g_looksFailed == 0)
        TAVRO_MACHINE_SKIP("this C library's lstat cannot be watched");
    QCOMPARE(why, QStringLiteral("无法打开 安装根目录 %1：%2").arg(root, chinese));
    why.clear();
    QVERIFY(!InstallRootTrust::mayRead(root + QStringLiteral("/Version.txt"), &why));
    QCOMPARE(why, QStringLiteral("无法打开 安装根目录 %1：%2").arg(root, chinese));
    const bool missing = error == ENOENT || error == ENOTDIR;
    if (!missing) {
        why.clear();
        QVERIFY(!InstallRootTrust::ensureSettingsFile(&why));
        QCOMPARE(why, QStringLiteral("无法打开 安装根目录 %1：%2").arg(root, chinese));
        QVERIFY(!QFileInfo::exists(root + QStringLiteral("/settings.dat")));
    }
    QCoreApplication::installTranslator(&m_english);
    QCOMPARE(InstallRootTrust::openSettingsFile(&path, &why), -1);
    QCOMPARE(why, QStringLiteral("cannot open the install root %1: %2").arg(root, english));
    why.clear();
    QVERIFY(!InstallRootTrust::mayRead(root + QStringLiteral("/Version.txt"), &why));
    QCOMPARE(why, QStringLiteral("cannot open the install root %1: %2").arg(root, english));
    if (!missing) {
        why.clear();
        QVERIFY(!InstallRootTrust::ensureSettingsFile(&why));
        QCOMPARE(why, QStringLiteral("cannot open the install root %1: %2").arg(root, english));
    }
}

// A missing root the library's store may not make is said in the interface
// language, the system's reason too.
void TestInstallRootTrust::missingRootInTheInterfaceLanguage()
{
    TempInstallRoot guard;
    const QString root = guard.filePath(QStringLiteral("missing"));
    qputenv("ORBEL_ROOT", QFile::encodeName(root));
    QString path;
    QString why;
    QCOMPARE(InstallRootTrust::openSettingsFile(&path, &why), -1);
    QCOMPARE(why, QStringLiteral("无法打开 安装根目录 %1：没有这个文件或文件夹").arg(root));
    QVERIFY(!InstallRootTrust::mayRead(root + QStringLiteral("/Version.txt"), &why));
    QCOMPARE(why, QStringLiteral("无法打开 安装根目录 %1：没有这个文件或文件夹").arg(root));
    QCoreApplication::installTranslator(&m_english);
    QCOMPARE(InstallRootTrust::openSettingsFile(&path, &why), -1);
    QCOMPARE(why, QStringLiteral("cannot open the install root %1: no such file or folder").arg(root));
    QVERIFY(!QFileInfo::exists(root));
}

// A root judged only for reading a file in it is never made, even where it
// goes between two looks at it: it is looked at once, and the walk that
// follows finds it gone.
void TestInstallRootTrust::rootGoneWhileJudgedForReading()
{
    QTemporaryDir room;
    const QString root = room.filePath(QStringLiteral("Orbel"));
    QVERIFY(madeAs(root, 0700));
    TempInstallRoot guard;
    qputenv("ORBEL_ROOT", QFile::encodeName(root));
    g_goesAtSecondLook = QFile::encodeName(root);
    g_lookedAt = 0;
    QString why;
    const bool may = InstallRootTrust::mayRead(root + QStringLiteral("/Version.txt"), &why);
    g_goesAtSecondLook.clear();
    if (g_lookedAt == 0)
        TAVRO_MACHINE_SKIP("this C library's lstat cannot be watched");
    QVERIFY(g_lookedAt >= 2);
    QVERIFY(!may);
    QVERIFY(!QFileInfo::exists(root));
    QVERIFY(why.contains(root));
}

QTEST_GUILESS_MAIN(TestInstallRootTrust)
#include "tst_installroottrust.moc"
