// The install root and its "Update" folder are made owner-only, whether the
// root is the default one or one named by $ORBEL_ROOT that is not there yet.
// A link of the user's in the place of "Update" is followed to a folder only
// the user can write, which is used as it is. No other user may write any
// folder on the way to "Update" (mode, group or access list), sticky folders
// aside.
#include "installroot.h"

#include "anotheruser.h"
#include "machineskip.h"
#include "staletemporaries.h"
#include "tempinstallroot.h"
#include "updatelink.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The group of the folders the links lead to: ours alone, or shared with
// another user.
enum class Group { Private, Shared };

void pretendGroupIs(Group group)
{
    InstallRoot::setGroupLookup([group](quint32, QVector<quint32>* members, QVector<quint32>* primaryOf) {
        primaryOf->append(quint32(::geteuid()));
        if (group == Group::Shared)
            members->append(4242);
        return true;
    });
}

QString groupName(gid_t gid)
{
    const struct group* g = ::getgrgid(gid);
    return g ? QString::fromLocal8Bit(g->gr_name) : QString::number(gid);
}

QString userName(uid_t uid)
{
    const struct passwd* p = ::getpwuid(uid);
    return p ? QString::fromLocal8Bit(p->pw_name) : QString::number(uid);
}

mode_t modeOf(const QString& path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

gid_t groupOf(const QString& path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_gid : gid_t(-1);
}

// Another user, and a group that is not ours (no names in the account
// database).
const uid_t Other = AnotherUser::Id;
const gid_t OtherGroup = 4243;

// Gives path an access list, written as setfacl reads one. Empty when done,
// else why not; *unsupported when its file system takes none.
QString setAccessList(const QString& path, const QString& list, bool* unsupported)
{
    *unsupported = false;
    acl_t acl = ::acl_from_text(list.toLatin1().constData());
    if (!acl || ::acl_valid(acl) != 0) {
        ::acl_free(acl);
        return QStringLiteral("not an access list: ") + list;
    }
    const int rc = ::acl_set_file(QFile::encodeName(path).constData(), ACL_TYPE_ACCESS, acl);
    const int error = errno;
    ::acl_free(acl);
    if (rc == 0)
        return QString();
    // A valid list is refused as invalid where a user namespace maps none
    // of the ids it names.
    *unsupported = error == ENOTSUP || error == EINVAL;
    if (error == EINVAL)
        return QStringLiteral("this user namespace maps none of the ids in %1").arg(list);
    return QStringLiteral("cannot give %1 the access list %2: %3")
        .arg(path, list, QString::fromLocal8Bit(std::strerror(error)));
}

// The English reason a row expects, its placeholders filled.
QString expected(QString refusal, const QString& target = QString(), const QString& way = QString())
{
    refusal.replace("<other>", userName(Other)).replace("<named>", groupName(OtherGroup));
    if (!target.isEmpty())
        refusal.replace("<group>", groupName(groupOf(target)));
    if (!way.isEmpty())
        refusal.replace("<way>", way).replace("<waygroup>", groupName(groupOf(way)));
    return QStringLiteral("refused to use %1: ").arg(InstallRoot::updateFolder()) + refusal;
}

} // namespace

class TestInstallRoot : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void missingNamedRootIsOwnerOnly();
    void plainUpdateFolder_data();
    void plainUpdateFolder();
    void linkedUpdateFolder_data();
    void linkedUpdateFolder();
    void refusalInTheInterfaceLanguage();
    void accessLists_data();
    void accessLists();
    void plainUpdateFolderOnTheWay_data();
    void plainUpdateFolderOnTheWay();
    void asAnotherUser_data();
    void asAnotherUser();
    void tooManyLinks_data();
    void tooManyLinks();
    void privateGroup_data();
    void privateGroup();
    void ownFileNames_data();
    void ownFileNames();

private:
    // Asks for "Update" in Chinese (no translation), then in English: used
    // when refusal is empty, else refused, for that English reason.
    void expectUpdateFolder(const QString& refusal);

    QTranslator m_english;
};

void TestInstallRoot::initTestCase()
{
    QVERIFY(m_english.load(QCoreApplication::applicationDirPath() + "/languages/TavroMekorupdate_en.qm"));
}

void TestInstallRoot::cleanup()
{
    InstallRoot::setGroupLookup({});
    QCoreApplication::removeTranslator(&m_english);
}

void TestInstallRoot::missingNamedRootIsOwnerOnly()
{
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("new/Orbel"));
    const QByteArray old = qgetenv("ORBEL_ROOT");
    qputenv("ORBEL_ROOT", QFile::encodeName(root));
    const bool made = InstallRoot::ensureUpdateFolder();
    qputenv("ORBEL_ROOT", old);
    QVERIFY(made);
    const QFile::Permissions groupOrOther = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
                                            | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    for (const QString& folder : { root, root + QStringLiteral("/Update") }) {
        QVERIFY2(QFileInfo(folder).isDir(), qPrintable(folder));
        QCOMPARE(QFile::permissions(folder) & groupOrOther, QFile::Permissions());
    }
}

void TestInstallRoot::plainUpdateFolder_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("owner-only") << 0700;
    QTest::newRow("as mkdir makes it") << 0775;
}

// The program's own "Update" folder (no link) is made owner-only.
void TestInstallRoot::plainUpdateFolder()
{
    QFETCH(int, mode);
    TempInstallRoot root;
    const QByteArray update = QFile::encodeName(InstallRoot::updateFolder());
    QVERIFY(::mkdir(update.constData(), 0700) == 0 && ::chmod(update.constData(), mode_t(mode)) == 0);
    QString why;
    QVERIFY2(InstallRoot::ensureUpdateFolder(&why), qPrintable(why));
    QCOMPARE(modeOf(InstallRoot::updateFolder()), mode_t(0700));
}

void TestInstallRoot::linkedUpdateFolder_data()
{
    QTest::addColumn<int>("kind"); // UpdateLink::Kind
    QTest::addColumn<int>("group"); // Group of the folder it leads to
    QTest::addColumn<QString>("refusal"); // what the English reason ends with; empty: followed
    const int ours = int(Group::Private);
    const int shared = int(Group::Shared);
    QTest::newRow("to an owner-only folder") << int(UpdateLink::OwnFolder) << ours << "";
    QTest::newRow("to a folder like $HOME") << int(UpdateLink::FolderLikeHome) << ours << "";
    QTest::newRow("to a 0775 folder, private group") << int(UpdateLink::FolderAsMkdirMakes) << ours << "";
    QTest::newRow("to a 0770 folder, private group") << int(UpdateLink::FolderGroupWrites) << ours << "";
    QTest::newRow("to a 0775 folder, shared group")
        << int(UpdateLink::FolderAsMkdirMakes) << shared
        << "it is a symbolic link to a folder its group <group> can write, a group not yours alone";
    QTest::newRow("to a folder others can write")
        << int(UpdateLink::FolderOthersWrite) << ours << "it is a symbolic link to a folder others can write";
    QTest::newRow("through a link of the user's") << int(UpdateLink::ChainOfOwnLinks) << ours << "";
    QTest::newRow("another user's link")
        << int(UpdateLink::LinkOfAnotherUser) << ours << "it is a symbolic link owned by another user";
    QTest::newRow("through another user's link")
        << int(UpdateLink::ChainThroughAnotherUsersLink) << ours
        << "it leads through a symbolic link owned by another user: <middle>";
    QTest::newRow("to another user's folder")
        << int(UpdateLink::FolderOfAnotherUser) << ours << "it is a symbolic link to a folder owned by another user";
    QTest::newRow("to a file") << int(UpdateLink::NotAFolder) << ours
                               << "it is a symbolic link to something that is not a folder";
    QTest::newRow("to nothing") << int(UpdateLink::Nowhere) << ours << "it is a symbolic link that leads nowhere";
    // Whoever may write a folder on the way may put another folder in the
    // target's place.
    QTest::newRow("to a folder in a shared group's folder")
        << int(UpdateLink::InGroupFolder) << shared
        << "the folder <way> on the way to it can be written by the group <waygroup>, a group not yours alone";
    QTest::newRow("to a folder in a folder of the private group") << int(UpdateLink::InGroupFolder) << ours << "";
    QTest::newRow("to a folder in a folder others can write")
        << int(UpdateLink::InFolderOthersWrite) << ours
        << "the folder <way> on the way to it can be written by any user";
    QTest::newRow("to a folder in a sticky folder, as in /tmp") << int(UpdateLink::InStickyFolder) << ours << "";
    QTest::newRow("to a folder in another user's folder")
        << int(UpdateLink::InFolderOfAnotherUser) << ours
        << "the folder <way> on the way to it is owned by another user";
    QTest::newRow("to a folder in another user's sticky folder")
        << int(UpdateLink::InStickyFolderOfAnotherUser) << ours
        << "the folder <way> on the way to it is owned by another user";
    QTest::newRow("to /proc/self/cwd") << int(UpdateLink::ToProcessFolder) << ours
                                       << "it leads through /proc/self, a symbolic link that leads elsewhere for "
                                          "every process";
}

void TestInstallRoot::expectUpdateFolder(const QString& refusal)
{
    QCoreApplication::removeTranslator(&m_english);
    QString why;
    const bool followed = InstallRoot::ensureUpdateFolder(&why);
    if (refusal.isEmpty()) {
        QVERIFY2(followed, qPrintable(why));
        return;
    }
    QVERIFY(!followed);
    const QString chinese = why;
    QCoreApplication::installTranslator(&m_english);
    QVERIFY(!InstallRoot::ensureUpdateFolder(&why));
    QCOMPARE(why, refusal);
    QVERIFY2(chinese.startsWith(QStringLiteral("拒绝使用 %1：").arg(InstallRoot::updateFolder())), qPrintable(chinese));
}

void TestInstallRoot::linkedUpdateFolder()
{
    QFETCH(int, kind);
    QFETCH(int, group);
    QFETCH(QString, refusal);
    TempInstallRoot root;
    const UpdateLink link(UpdateLink::Kind(kind), InstallRoot::updateFolder());
    if (!link.failure().isEmpty())
        TAVRO_MACHINE_SKIP(link.failure());
    pretendGroupIs(Group(group));
    const mode_t before = modeOf(link.target());
    const QString middle = link.way() + QStringLiteral("/middle");
    expectUpdateFolder(refusal.isEmpty() ? refusal
                                         : expected(refusal, link.target(), link.way()).replace("<middle>", middle));
    // Where the link leads keeps its mode, used or not.
    QCOMPARE(modeOf(link.target()), before);
    QVERIFY(QFileInfo(InstallRoot::updateFolder()).isSymLink());
}

// With no translation (the Chinese interface) the reason is Chinese, and
// says the group when only the group can write.
void TestInstallRoot::refusalInTheInterfaceLanguage()
{
    TempInstallRoot root;
    const UpdateLink link(UpdateLink::FolderAsMkdirMakes, InstallRoot::updateFolder());
    QVERIFY2(link.failure().isEmpty(), qPrintable(link.failure()));
    pretendGroupIs(Group::Shared);
    QString why;
    QVERIFY(!InstallRoot::ensureUpdateFolder(&why));
    QVERIFY2(why.startsWith(QStringLiteral("拒绝使用 %1：").arg(InstallRoot::updateFolder())), qPrintable(why));
    QVERIFY2(why.contains(QStringLiteral("组")) && why.endsWith(QStringLiteral("而该组不只属于您")), qPrintable(why));
    QCoreApplication::installTranslator(&m_english);
    QVERIFY(!InstallRoot::ensureUpdateFolder(&why));
    QVERIFY2(why.contains(QStringLiteral("its group")) && !why.contains(QStringLiteral("others")), qPrintable(why));
}

void TestInstallRoot::accessLists_data()
{
    QTest::addColumn<int>("kind");      // UpdateLink::Kind
    QTest::addColumn<bool>("onTheWay"); // whose list: the folder the target lies in, or the target's
    QTest::addColumn<QString>("list");  // as setfacl reads one
    QTest::addColumn<int>("group");     // Group
    QTest::addColumn<QString>("refusal");
    const int own = int(UpdateLink::OwnFolder);
    const int ours = int(Group::Private);
    const int shared = int(Group::Shared);
    // "setfacl -m u:<other>:rwx" on an owner-only folder: its mode reads
    // drwxrwx---, the group bits being the list's mask.
    const QString otherWrites = QStringLiteral("u::rwx,u:%1:rwx,g::---,m::rwx,o::---").arg(Other);
    const QString groupWrites = QStringLiteral("u::rwx,g::---,g:%1:rwx,m::rwx,o::---").arg(OtherGroup);
    QTest::newRow("another user may write the target")
        << own << false << otherWrites << ours << "it is a symbolic link to a folder the user <other> can write too";
    QTest::newRow("another user may read the target")
        << own << false << QStringLiteral("u::rwx,u:%1:r-x,g::---,m::r-x,o::---").arg(Other) << ours << "";
    QTest::newRow("the mask takes another user's write")
        << own << false << QStringLiteral("u::rwx,u:%1:rwx,g::---,m::r-x,o::---").arg(Other) << ours << "";
    QTest::newRow("root may write the target")
        << own << false << QStringLiteral("u::rwx,u:0:rwx,g::---,m::rwx,o::---") << ours << "";
    QTest::newRow("a group not the user's alone may write the target")
        << own << false << groupWrites << shared
        << "it is a symbolic link to a folder the group <named> can write too, a group not yours alone";
    QTest::newRow("the user's private group may write the target") << own << false << groupWrites << ours << "";
    QTest::newRow("the mask reads as group write, the group only reads")
        << own << false << QStringLiteral("u::rwx,u:0:rwx,g::r-x,m::rwx,o::---") << shared << "";
    QTest::newRow("the target's group under a list")
        << own << false << QStringLiteral("u::rwx,u:0:r-x,g::rwx,m::rwx,o::---") << shared
        << "it is a symbolic link to a folder its group <group> can write, a group not yours alone";
    QTest::newRow("another user may write a folder on the way")
        << own << true << otherWrites << ours
        << "the folder <way> on the way to it can be written by the user <other> too";
    QTest::newRow("a group not the user's alone may write a folder on the way")
        << own << true << groupWrites << shared
        << "the folder <way> on the way to it can be written by the group <named>, a group not yours alone";
    QTest::newRow("another user may write a sticky folder on the way")
        << int(UpdateLink::InStickyFolder) << true
        << QStringLiteral("u::rwx,u:%1:rwx,g::r-x,m::rwx,o::r-x").arg(Other) << ours << "";
}

// Under an access list the mode's group bits are the list's mask: who may
// write is read from the list.
void TestInstallRoot::accessLists()
{
    QFETCH(int, kind);
    QFETCH(bool, onTheWay);
    QFETCH(QString, list);
    QFETCH(int, group);
    QFETCH(QString, refusal);
    TempInstallRoot root;
    const UpdateLink link(UpdateLink::Kind(kind), InstallRoot::updateFolder());
    QVERIFY2(link.failure().isEmpty(), qPrintable(link.failure()));
    bool unsupported = false;
    const QString failure = setAccessList(onTheWay ? link.way() : link.target(), list, &unsupported);
    if (unsupported)
        TAVRO_MACHINE_SKIP(failure);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    pretendGroupIs(Group(group));
    const mode_t before = modeOf(link.target());
    expectUpdateFolder(refusal.isEmpty() ? refusal : expected(refusal, link.target(), link.way()));
    QCOMPARE(modeOf(link.target()), before);
}

void TestInstallRoot::plainUpdateFolderOnTheWay_data()
{
    QTest::addColumn<int>("mode");       // of the folder the install root lies in
    QTest::addColumn<bool>("othersWay"); // that folder is another user's
    QTest::addColumn<QString>("list");   // its access list, if any
    QTest::addColumn<int>("group");      // Group
    QTest::addColumn<bool>("othersUpdate"); // "Update" is there already, another user's
    QTest::addColumn<QString>("refusal");
    const int ours = int(Group::Private);
    const int shared = int(Group::Shared);
    const QString none;
    QTest::newRow("in a folder like $HOME") << 0755 << false << none << ours << false << "";
    QTest::newRow("in a folder others can write")
        << 0777 << false << none << ours << false << "the folder <way> on the way to it can be written by any user";
    QTest::newRow("in a sticky folder, as in /tmp") << 01777 << false << none << ours << false << "";
    QTest::newRow("in a shared group's folder")
        << 02775 << false << none << shared << false
        << "the folder <way> on the way to it can be written by the group <waygroup>, a group not yours alone";
    QTest::newRow("in a folder of the private group") << 02775 << false << none << ours << false << "";
    QTest::newRow("in a folder another user may write by its list")
        << 0700 << false << QStringLiteral("u::rwx,u:%1:rwx,g::---,m::rwx,o::---").arg(Other) << ours << false
        << "the folder <way> on the way to it can be written by the user <other> too";
    QTest::newRow("in another user's folder")
        << 0755 << true << none << ours << false << "the folder <way> on the way to it is owned by another user";
    QTest::newRow("another user's Update") << 0755 << false << none << ours << true
                                           << "it is a folder owned by another user";
}

// The program's own "Update" (no link) is judged on its way too.
void TestInstallRoot::plainUpdateFolderOnTheWay()
{
    QFETCH(int, mode);
    QFETCH(bool, othersWay);
    QFETCH(QString, list);
    QFETCH(int, group);
    QFETCH(bool, othersUpdate);
    QFETCH(QString, refusal);
    if ((othersWay || othersUpdate) && ::geteuid() != 0)
        TAVRO_MACHINE_SKIP("only root can give a folder to another user");
    QTemporaryDir room;
    const QString way = room.filePath(QStringLiteral("way"));
    const QByteArray wayName = QFile::encodeName(way);
    QVERIFY(::mkdir(wayName.constData(), 0700) == 0 && ::chmod(wayName.constData(), mode_t(mode)) == 0);
    if (othersWay)
        QVERIFY(::chown(wayName.constData(), Other, Other) == 0);
    if (!list.isEmpty()) {
        bool unsupported = false;
        const QString failure = setAccessList(way, list, &unsupported);
        if (unsupported)
            TAVRO_MACHINE_SKIP(failure);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }
    TempInstallRoot root;
    qputenv("ORBEL_ROOT", QFile::encodeName(way + QStringLiteral("/Orbel")));
    const QByteArray update = QFile::encodeName(InstallRoot::updateFolder());
    if (othersUpdate) {
        QVERIFY(QDir().mkpath(InstallRoot::updateFolder()));
        QVERIFY(::chmod(update.constData(), 0755) == 0 && ::chown(update.constData(), Other, Other) == 0);
    }
    pretendGroupIs(Group(group));
    expectUpdateFolder(refusal.isEmpty() ? refusal : expected(refusal, QString(), way));
    // Nothing is made on a way another user could change.
    if (!refusal.isEmpty() && !othersUpdate)
        QVERIFY(!QFileInfo::exists(way + QStringLiteral("/Orbel")));
    if (othersUpdate)
        QCOMPARE(modeOf(InstallRoot::updateFolder()), mode_t(0755));
    else if (refusal.isEmpty()) // in a group's folder it keeps the set-group-ID bit mkdir gave it
        QCOMPARE(modeOf(InstallRoot::updateFolder()) & 0777, mode_t(0700));
}

namespace {

// What a user who is not root meets: the folder its link leads to, and what
// it passes through, belong to that user or to root.
enum class Seen { OwnFolder, ThroughRootsLink, ToRootsFolder, InRootsGroupFolder, RootInTheList };

} // namespace

void TestInstallRoot::asAnotherUser_data()
{
    QTest::addColumn<int>("seen"); // Seen
    QTest::addColumn<QString>("refusal");
    QTest::newRow("through root's folders to the user's own") << int(Seen::OwnFolder) << "";
    QTest::newRow("through root's link") << int(Seen::ThroughRootsLink) << "";
    QTest::newRow("root may write it by its access list") << int(Seen::RootInTheList) << "";
    QTest::newRow("to root's folder")
        << int(Seen::ToRootsFolder) << "it is a symbolic link to a folder owned by another user";
    QTest::newRow("in a folder root's group can write")
        << int(Seen::InRootsGroupFolder)
        << "the folder <way> on the way to it can be written by the group <waygroup>, a group not yours alone";
}

// As a second user of the machine, with the account database as it is.
void TestInstallRoot::asAnotherUser()
{
    QFETCH(int, seen);
    QFETCH(QString, refusal);
    if (::geteuid() != 0)
        TAVRO_MACHINE_SKIP("only root can run a case as another user");
    QTemporaryDir room; // root's
    const QByteArray roomName = QFile::encodeName(room.path());
    // A user namespace may map no such user.
    if (::chown(roomName.constData(), Other, Other) != 0)
        TAVRO_MACHINE_SKIP(QStringLiteral("cannot give a folder to user %1: %2")
                               .arg(Other)
                               .arg(QString::fromLocal8Bit(std::strerror(errno))));
    QVERIFY(::chown(roomName.constData(), 0, 0) == 0 && ::chmod(roomName.constData(), 0755) == 0);
    const QString reach = AnotherUser::canReach(room.filePath(QStringLiteral("x")));
    if (!reach.isEmpty())
        TAVRO_MACHINE_SKIP(reach);
    const QString way = Seen(seen) == Seen::InRootsGroupFolder ? room.filePath(QStringLiteral("way")) : room.path();
    const QString target = way + QStringLiteral("/moved");
    const QString orbel = room.filePath(QStringLiteral("Orbel"));
    auto made = [](const QString& path, mode_t mode, uid_t owner) {
        const QByteArray name = QFile::encodeName(path);
        return ::mkdir(name.constData(), 0700) == 0 && ::chmod(name.constData(), mode) == 0
               && ::chown(name.constData(), owner, owner) == 0;
    };
    if (Seen(seen) == Seen::InRootsGroupFolder)
        QVERIFY(made(way, 0775, 0));
    QVERIFY(made(orbel, 0700, Other));
    const bool roots = Seen(seen) == Seen::ToRootsFolder;
    QVERIFY(made(target, roots ? 0755 : 0700, roots ? 0 : Other));
    if (Seen(seen) == Seen::RootInTheList) {
        bool unsupported = false;
        const QString failure =
            setAccessList(target, QStringLiteral("u::rwx,u:0:rwx,g::---,m::rwx,o::---"), &unsupported);
        if (unsupported)
            TAVRO_MACHINE_SKIP(failure);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }
    QString first = target;
    if (Seen(seen) == Seen::ThroughRootsLink) {
        first = room.filePath(QStringLiteral("middle"));
        QVERIFY(QFile::link(target, first));
    }
    TempInstallRoot root;
    qputenv("ORBEL_ROOT", QFile::encodeName(orbel));
    const QByteArray update = QFile::encodeName(InstallRoot::updateFolder());
    QVERIFY(::symlink(QFile::encodeName(first).constData(), update.constData()) == 0);
    QVERIFY(::lchown(update.constData(), Other, Other) == 0);
    QCoreApplication::installTranslator(&m_english);
    QByteArray said;
    bool refused = false;
    const QString failure = AnotherUser::run(
        [] {
            QString why;
            return InstallRoot::ensureUpdateFolder(&why) ? QByteArray() : why.toUtf8();
        },
        &said, &refused);
    if (refused)
        TAVRO_MACHINE_SKIP(failure);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(QString::fromUtf8(said), refusal.isEmpty() ? refusal : expected(refusal, target, way));
}

void TestInstallRoot::tooManyLinks_data()
{
    QTest::addColumn<int>("kind"); // UpdateLink::Kind
    QTest::addColumn<bool>("refused");
    QTest::newRow("a loop") << int(UpdateLink::LinkLoop) << true;
    QTest::newRow("41 links") << int(UpdateLink::ChainOf41Links) << true;
    QTest::newRow("40 links, as many as the kernel follows") << int(UpdateLink::ChainOf40Links) << false;
}

void TestInstallRoot::tooManyLinks()
{
    QFETCH(int, kind);
    QFETCH(bool, refused);
    TempInstallRoot root;
    const UpdateLink link(UpdateLink::Kind(kind), InstallRoot::updateFolder());
    QVERIFY2(link.failure().isEmpty(), qPrintable(link.failure()));
    const QString folder = InstallRoot::updateFolder();
    QString why;
    const bool followed = InstallRoot::ensureUpdateFolder(&why);
    if (!refused) {
        QVERIFY2(followed, qPrintable(why));
        QVERIFY(QFileInfo(folder).isDir());
        return;
    }
    QVERIFY(!followed);
    QCOMPARE(why, QStringLiteral("拒绝使用 %1：它经过的符号链接太多").arg(folder));
    QCoreApplication::installTranslator(&m_english);
    QVERIFY(!InstallRoot::ensureUpdateFolder(&why));
    QCOMPARE(why, QStringLiteral("refused to use %1: it leads through too many symbolic links").arg(folder));
}

void TestInstallRoot::privateGroup_data()
{
    QTest::addColumn<bool>("known");
    QTest::addColumn<QVector<quint32>>("members");
    QTest::addColumn<QVector<quint32>>("primaryOf");
    QTest::addColumn<bool>("isPrivate");
    const quint32 me = 1000;
    const quint32 other = 1001;
    const quint32 nobody = InstallRoot::NoUser;
    QTest::newRow("the user's own, no members") << true << QVector<quint32>{} << QVector<quint32>{ me } << true;
    QTest::newRow("the user listed in it") << true << QVector<quint32>{ me } << QVector<quint32>{ me } << true;
    QTest::newRow("a second name of the user's") << true << QVector<quint32>{} << QVector<quint32>{ me, me } << true;
    QTest::newRow("another member") << true << QVector<quint32>{ me, other } << QVector<quint32>{ me } << false;
    QTest::newRow("a member that is no user") << true << QVector<quint32>{ nobody } << QVector<quint32>{ me } << false;
    QTest::newRow("another user's primary group too") << true << QVector<quint32>{} << QVector<quint32>{ me, other }
                                                       << false;
    QTest::newRow("not the user's primary group") << true << QVector<quint32>{ me } << QVector<quint32>{} << false;
    QTest::newRow("unknown group") << false << QVector<quint32>{} << QVector<quint32>{ me } << false;
}

void TestInstallRoot::privateGroup()
{
    QFETCH(bool, known);
    QFETCH(QVector<quint32>, members);
    QFETCH(QVector<quint32>, primaryOf);
    QFETCH(bool, isPrivate);
    quint32 asked = 0;
    InstallRoot::setGroupLookup([&](quint32 gid, QVector<quint32>* m, QVector<quint32>* p) {
        asked = gid;
        *m = members;
        *p = primaryOf;
        return known;
    });
    QCOMPARE(InstallRoot::isPrivateGroup(1000, 77), isPrivate);
    QCOMPARE(asked, quint32(77));
}

void TestInstallRoot::ownFileNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("own");
    // Every file the program makes in "Update".
    for (const QString& pattern : StaleTemporaries::updateFolderPatterns() + StaleTemporaries::installPatterns()
                                      + QStringList{ ".tavro-keeping-*" })
        QTest::newRow(qPrintable(pattern)) << QString(pattern).replace('*', "AbCdEf") << true;
    for (const QString& own : QStringList{ "Setup.xml", "WaitSetup.xml", "UpdateProfile.xml", "sn.xml",
                                           "diagnosticlist.xml", "publicsoftlist.xml" }) {
        QTest::newRow(qPrintable(own)) << own << true;
        QTest::newRow(qPrintable(own + " in capitals")) << own.toUpper() << true;
        QTest::newRow(qPrintable(own + " with a trailing dot")) << own + "." << true;
        QTest::newRow(qPrintable(own + ".lock")) << own + ".lock" << true;
        QTest::newRow(qPrintable(own + ".XXXXXX")) << own + ".AbCdEf" << true;
        QTest::newRow(qPrintable(own + ".XXXXXX, with digits")) << own + ".Abc123" << true;
        QTest::newRow(qPrintable(own + " kept aside")) << own + ".unreadable-20260101-000000" << true;
        QTest::newRow(qPrintable(own + ".zip")) << own + ".zip" << false;
    }
    QTest::newRow("a package") << "Benz_V1.00.zip" << false;
    QTest::newRow("a Chinese package") << QString::fromUtf8("宝马.zip") << false;
}

void TestInstallRoot::ownFileNames()
{
    QFETCH(QString, name);
    QFETCH(bool, own);
    QCOMPARE(InstallRoot::isOwnFileName(name), own);
}

QTEST_GUILESS_MAIN(TestInstallRoot)
#include "tst_installroot.moc"
