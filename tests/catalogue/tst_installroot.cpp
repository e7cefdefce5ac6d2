// The install root and its "Update" folder are made owner-only, whether the
// root is the default one or one named by $ORBEL_ROOT that is not there yet.
// The root, where the programs make files by name, must be the user's and
// writable by no other user, sticky or not, and so must settings.dat; a
// refused root is not used by either deliverable. A link of the user's in
// the place of "Update" is followed to a folder only the user can write,
// which is used as it is; a plain "Update" no other user can write is used
// as it is too (FAT). No other user may write any folder on the way (mode,
// group or access list), sticky folders aside.
#include "installroot.h"

#include "credentialstore.h"
#include "cusersettings.h"
#include "installroottrust.h"
#include "qrxsettings.h"
#include "qrxsettings_p.h"

#include "anotheruser.h"
#include "logcapture.h"
#include "machineskip.h"
#include "memorycredentialbackend.h"
#include "storedsettings.h"
#include "staletemporaries.h"
#include "tempinstallroot.h"
#include "updatelink.h"
#include "usernamespace.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <QTranslator>
#include <QScopeGuard>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <sys/acl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The group of the folders the links lead to: ours alone, or shared with
// another user.
enum class Group { Private, Shared };

void pretendGroupIs(Group group)
{
    InstallRootTrust::setGroupLookup([group](quint32, QVector<quint32>* members, QVector<quint32>* primaryOf) {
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

QList<QRXSettingsPrivate::Row> noRows() { return {}; }

// A row's reason that begins so is said of the install root, not of
// "Update".
const QString OfRoot = QStringLiteral("root: ");
// ... of settings.dat.
const QString OfStore = QStringLiteral("store: ");

// The English reason a row expects, its placeholders filled.
QString expected(QString refusal, const QString& target = QString(), const QString& way = QString())
{
    QString what = InstallRoot::updateFolder();
    if (refusal.startsWith(OfRoot)) {
        refusal.remove(0, OfRoot.size());
        what = QStringLiteral("the install root ") + InstallRoot::root();
    } else if (refusal.startsWith(OfStore)) {
        refusal.remove(0, OfStore.size());
        what = InstallRoot::root() + QStringLiteral("/settings.dat");
    }
    refusal.replace("<other>", userName(Other)).replace("<named>", groupName(OtherGroup));
    if (!target.isEmpty())
        refusal.replace("<group>", groupName(groupOf(target)));
    if (!way.isEmpty())
        refusal.replace("<way>", way).replace("<waygroup>", groupName(groupOf(way)));
    return QStringLiteral("refused to use %1: ").arg(what) + refusal;
}

// How the Chinese reason of that English one begins.
QString chineseStart(const QString& english)
{
    if (english.startsWith(QStringLiteral("refused to use the install root ")))
        return QStringLiteral("拒绝使用 安装根目录 %1：").arg(InstallRoot::root());
    return QStringLiteral("拒绝使用 %1：").arg(InstallRoot::updateFolder());
}

} // namespace

class TestInstallRoot : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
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
    void installRoot_data();
    void installRoot();
    void withoutAccessLists_data();
    void withoutAccessLists();

private:
    // Asks for "Update" in Chinese (no translation), then in English: used
    // when refusal is empty, else refused, for that English reason.
    void expectUpdateFolder(const QString& refusal);

    QTranslator m_english;
    MemoryCredentialBackend m_keyring;
};

void TestInstallRoot::initTestCase()
{
    QVERIFY(m_english.load(QCoreApplication::applicationDirPath() + "/languages/TavroMekorupdate_en.qm"));
    // A new store opens without the library's configuration.
    QRXSettingsPrivate::SetDefaultRowsSource(&noRows);
    CredentialStore::setBackend(&m_keyring);
}

void TestInstallRoot::cleanupTestCase()
{
    CredentialStore::setBackend(nullptr);
    QRXSettingsPrivate::SetDefaultRowsSource(nullptr);
}

void TestInstallRoot::cleanup()
{
    InstallRootTrust::setGroupLookup({});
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

namespace {

// What changing a folder's mode does: what it does elsewhere, or what it
// does on FAT (vfat as udisks mounts it refuses the change; mounted
// "quiet", it says done and changes nothing).
enum class ModeChange { Works, Refused, DoesNothing };

// Acts as FAT for the current case, counting the changes asked for.
class FatLikeModes
{
public:
    explicit FatLikeModes(ModeChange change)
    {
        if (change == ModeChange::Works)
            return;
        InstallRootTrust::setModeChange([this, change](int, mode_t) {
            ++asked;
            if (change == ModeChange::DoesNothing)
                return 0;
            errno = EPERM;
            return -1;
        });
    }
    ~FatLikeModes() { InstallRootTrust::setModeChange({}); }

    int asked = 0;
};

} // namespace

void TestInstallRoot::plainUpdateFolder_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("group");  // Group
    QTest::addColumn<int>("change"); // ModeChange
    QTest::addColumn<int>("after");  // its mode then
    QTest::addColumn<QString>("refusal"); // the English reason; empty: used
    const int ours = int(Group::Private);
    const int shared = int(Group::Shared);
    const int works = int(ModeChange::Works);
    const int refused = int(ModeChange::Refused);
    const QString cannot = QStringLiteral("cannot make <update> owner-only");
    QTest::newRow("owner-only") << 0700 << ours << works << 0700 << "";
    // No other user can write it: used as it is.
    QTest::newRow("as mkdir makes it, private group") << 0775 << ours << works << 0775 << "";
    QTest::newRow("as mkdir makes it, shared group") << 0775 << shared << works << 0700 << "";
    QTest::newRow("others can write it") << 0777 << ours << works << 0700 << "";
    // FAT as udisks mounts it (umask 022): the mode shows 0755 and cannot
    // change, and no one else can write there anyway.
    QTest::newRow("FAT as udisks mounts it, its mode fixed") << 0755 << ours << refused << 0755 << "";
    QTest::newRow("FAT others can write, its mode fixed") << 0777 << ours << refused << 0777 << cannot;
    QTest::newRow("FAT others can write, mounted quiet")
        << 0777 << ours << int(ModeChange::DoesNothing) << 0777 << cannot;
}

// The program's own "Update" folder (no link): one no other user can write
// is used as it is; one another user could write is made owner-only, or
// refused where its mode does not change.
void TestInstallRoot::plainUpdateFolder()
{
    QFETCH(int, mode);
    QFETCH(int, group);
    QFETCH(int, change);
    QFETCH(int, after);
    QFETCH(QString, refusal);
    TempInstallRoot root;
    const QByteArray update = QFile::encodeName(InstallRoot::updateFolder());
    QVERIFY(::mkdir(update.constData(), 0700) == 0 && ::chmod(update.constData(), mode_t(mode)) == 0);
    pretendGroupIs(Group(group));
    FatLikeModes modes{ ModeChange(change) };
    QCoreApplication::installTranslator(&m_english);
    QString why;
    const bool used = InstallRoot::ensureUpdateFolder(&why);
    QCOMPARE(why, QString(refusal).replace("<update>", InstallRoot::updateFolder()));
    QCOMPARE(used, refusal.isEmpty());
    QCOMPARE(modeOf(InstallRoot::updateFolder()), mode_t(after));
    // A folder no other user can write is never changed.
    if (after == mode)
        QCOMPARE(modes.asked, int(!refusal.isEmpty()));
    QCOMPARE(QDir(InstallRoot::updateFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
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
    QVERIFY2(chinese.startsWith(chineseStart(refusal)), qPrintable(chinese));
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
        << 0777 << false << none << ours << false << OfRoot + "the folder <way> on the way to it can be written by any user";
    QTest::newRow("in a sticky folder, as in /tmp") << 01777 << false << none << ours << false << "";
    QTest::newRow("in a shared group's folder")
        << 02775 << false << none << shared << false
        << OfRoot + "the folder <way> on the way to it can be written by the group <waygroup>, a group not yours alone";
    QTest::newRow("in a folder of the private group") << 02775 << false << none << ours << false << "";
    QTest::newRow("in a folder another user may write by its list")
        << 0700 << false << QStringLiteral("u::rwx,u:%1:rwx,g::---,m::rwx,o::---").arg(Other) << ours << false
        << OfRoot + "the folder <way> on the way to it can be written by the user <other> too";
    QTest::newRow("in another user's folder")
        << 0755 << true << none << ours << false << OfRoot + "the folder <way> on the way to it is owned by another user";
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
    const quint32 nobody = InstallRootTrust::NoUser;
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
    InstallRootTrust::setGroupLookup([&](quint32 gid, QVector<quint32>* m, QVector<quint32>* p) {
        asked = gid;
        *m = members;
        *p = primaryOf;
        return known;
    });
    QCOMPARE(InstallRootTrust::isPrivateGroup(1000, 77), isPrivate);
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

namespace {

// The install roots of installRoot(): what $ORBEL_ROOT names, and what lies
// there first.
enum class Root {
    OwnerOnly,        // the user's 0700 folder
    LikeHome,         // the user's 0755 folder
    GroupWrites,      // the user's 0775 folder (its group: the row's)
    OthersWrite,      // the user's 0777 folder
    Sticky,           // the user's 1777 folder
    NotThereYet,      // a folder not there yet, in a folder like $HOME
    OwnLink,          // the user's link to the user's owner-only folder
    OwnLinkToOthersWrite, // the user's link to a 0777 folder of the user's
    OtherInTheList,   // the user's 0700 folder another user may write by its list
    // Another user first:
    StickyOthersStore,  // a 1777 folder where another user made settings.dat first
    InStickyByOther,    // a folder another user made in a 1777 folder, settings.dat with it
    // settings.dat, in the user's owner-only folder:
    StoreOfOther,       // another user's
    StoreOthersWrite,   // the user's, 0666
    StoreGroupWrites,   // the user's, 0664 (its group: the row's)
    StoreReadable,      // the user's, 0644
    StoreLink,          // the user's link to the user's file
    StoreFifo           // a FIFO
};

const QString Planted = QStringLiteral("planted.example");

// A settings.dat as the programs make one, holding Planted for the sites
// TavroDiag takes from it.
bool plantStore(const QString& path)
{
    const QString name = QUuid::createUuid().toString();
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            ok = q.exec("CREATE TABLE setting_table (item varchar(50) PRIMARY KEY, dataValue TEXT)");
            for (const char* key : { "OrbelDownloadSite", "OrbelUserCenterSite" })
                ok = ok && q.exec(QStringLiteral("INSERT INTO setting_table VALUES ('%1', '%2')").arg(key, Planted));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

QByteArray contentOf(const QString& path)
{
    // A FIFO would hold the reader.
    if (!QFileInfo(path).isFile())
        return QByteArray();
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool madeAs(const QString& path, mode_t mode, uid_t owner)
{
    const QByteArray name = QFile::encodeName(path);
    return ::mkdir(name.constData(), 0700) == 0 && ::chmod(name.constData(), mode) == 0
           && ::chown(name.constData(), owner, owner) == 0;
}

} // namespace

void TestInstallRoot::installRoot_data()
{
    QTest::addColumn<int>("root");  // Root
    QTest::addColumn<int>("group"); // Group of what the user made
    QTest::addColumn<QString>("rootRefusal");  // TavroDiag's "Update"; empty: used
    QTest::addColumn<QString>("storeRefusal"); // settings.dat, for both; empty: used
    const int ours = int(Group::Private);
    const int shared = int(Group::Shared);
    const QString anyone = OfRoot + "any user can write it";
    QTest::newRow("the user's owner-only folder") << int(Root::OwnerOnly) << ours << "" << "";
    QTest::newRow("a folder like $HOME") << int(Root::LikeHome) << ours << "" << "";
    QTest::newRow("0775 of the user's private group") << int(Root::GroupWrites) << ours << "" << "";
    const QString group = OfRoot + "the group <group> can write it, a group not yours alone";
    QTest::newRow("0775 of a shared group") << int(Root::GroupWrites) << shared << group << group;
    QTest::newRow("0777") << int(Root::OthersWrite) << ours << anyone << anyone;
    // The programs make files in it by name: sticky or not, others may put
    // theirs there first.
    QTest::newRow("the user's 1777 folder") << int(Root::Sticky) << ours << anyone << anyone;
    QTest::newRow("not there yet, in a folder like $HOME") << int(Root::NotThereYet) << ours << "" << "";
    QTest::newRow("the user's link to the user's folder") << int(Root::OwnLink) << ours << "" << "";
    QTest::newRow("the user's link to a folder others can write")
        << int(Root::OwnLinkToOthersWrite) << ours << anyone << anyone;
    const QString listed = OfRoot + "the user <other> can write it too";
    QTest::newRow("another user may write it by its list") << int(Root::OtherInTheList) << ours << listed << listed;
    QTest::newRow("a 1777 folder, another user's settings.dat there first")
        << int(Root::StickyOthersStore) << ours << anyone << anyone;
    const QString owned = OfRoot + "it is a folder owned by another user";
    QTest::newRow("in a 1777 folder, made first by another user")
        << int(Root::InStickyByOther) << ours << owned << owned;
    QTest::newRow("another user's settings.dat") << int(Root::StoreOfOther) << ours << ""
                                                 << OfStore + "it is owned by another user";
    QTest::newRow("settings.dat others can write") << int(Root::StoreOthersWrite) << ours << ""
                                                   << OfStore + "any user can write it";
    QTest::newRow("settings.dat a shared group can write")
        << int(Root::StoreGroupWrites) << shared << ""
        << OfStore + "the group <group> can write it, a group not yours alone";
    QTest::newRow("settings.dat the user's private group can write")
        << int(Root::StoreGroupWrites) << ours << "" << "";
    QTest::newRow("settings.dat all may read") << int(Root::StoreReadable) << ours << "" << "";
    QTest::newRow("settings.dat a link of the user's") << int(Root::StoreLink) << ours << ""
                                                       << OfStore + "it is a symbolic link";
    QTest::newRow("settings.dat a FIFO") << int(Root::StoreFifo) << ours << "" << OfStore + "it is not a regular file";
}

// The install root as both deliverables meet it: TavroDiag's "Update" and
// its record of the account, and the library's settings store. A refused
// root or settings.dat is not used at all: nothing is made there, and what
// another user left there is neither read nor changed.
void TestInstallRoot::installRoot()
{
    QFETCH(int, root);
    QFETCH(int, group);
    QFETCH(QString, rootRefusal);
    QFETCH(QString, storeRefusal);
    const Root place = Root(root);
    const bool other = place == Root::StickyOthersStore || place == Root::InStickyByOther || place == Root::StoreOfOther;
    if (other && ::geteuid() != 0)
        TAVRO_MACHINE_SKIP("only root can give a file to another user");
    QTemporaryDir room;
    QString folder = room.filePath("Orbel"); // what $ORBEL_ROOT names
    QString real = folder;                   // the folder it leads to
    const uid_t me = ::geteuid();
    switch (place) {
    case Root::OwnerOnly:
    case Root::StoreOfOther:
    case Root::StoreOthersWrite:
    case Root::StoreGroupWrites:
    case Root::StoreReadable:
    case Root::StoreLink:
    case Root::StoreFifo:
        QVERIFY(madeAs(folder, 0700, me));
        break;
    case Root::LikeHome:
        QVERIFY(madeAs(folder, 0755, me));
        break;
    case Root::GroupWrites:
        QVERIFY(madeAs(folder, 0775, me));
        break;
    case Root::OthersWrite:
        QVERIFY(madeAs(folder, 0777, me));
        break;
    case Root::Sticky:
    case Root::StickyOthersStore:
        QVERIFY(madeAs(folder, 01777, me));
        break;
    case Root::NotThereYet:
        QVERIFY(madeAs(room.filePath("home"), 0755, me));
        folder = real = room.filePath("home/new/Orbel");
        break;
    case Root::OwnLink:
    case Root::OwnLinkToOthersWrite:
        real = room.filePath("elsewhere");
        QVERIFY(madeAs(real, place == Root::OwnLink ? 0700 : 0777, me));
        QVERIFY(QFile::link(real, folder));
        break;
    case Root::OtherInTheList: {
        QVERIFY(madeAs(folder, 0700, me));
        bool unsupported = false;
        const QString failure =
            setAccessList(folder, QStringLiteral("u::rwx,u:%1:rwx,g::---,m::rwx,o::---").arg(Other), &unsupported);
        if (unsupported)
            TAVRO_MACHINE_SKIP(failure);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        break;
    }
    case Root::InStickyByOther:
        QVERIFY(madeAs(room.filePath("shared"), 01777, me));
        folder = real = room.filePath("shared/Orbel");
        QVERIFY(madeAs(folder, 0755, Other));
        break;
    }
    // What the user (or another user) left there first.
    const QString store = real + "/settings.dat";
    const QByteArray storeName = QFile::encodeName(store);
    if (place == Root::StoreLink) {
        QVERIFY(plantStore(room.filePath("mine.dat")));
        QVERIFY(QFile::link(room.filePath("mine.dat"), store));
    } else if (place == Root::StoreFifo) {
        QVERIFY(::mkfifo(storeName.constData(), 0600) == 0);
    } else if (place != Root::NotThereYet) {
        QVERIFY(plantStore(store));
        const mode_t mode = place == Root::StoreOthersWrite   ? 0666
                            : place == Root::StoreGroupWrites ? 0664
                            : place == Root::StoreReadable    ? 0644
                                                              : 0600;
        QVERIFY(::chmod(storeName.constData(), mode) == 0);
        if (other)
            QVERIFY(::chown(storeName.constData(), Other, Other) == 0);
    }
    const QByteArray planted = contentOf(store);
    const QStringList before = QDir(real).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    TempInstallRoot guard;
    qputenv("ORBEL_ROOT", QFile::encodeName(folder));
    pretendGroupIs(Group(group));
    QCoreApplication::installTranslator(&m_english);
    LogCapture log; // the refused openings are logged
    const QString rootWhy = rootRefusal.isEmpty() ? rootRefusal : expected(rootRefusal, real);
    const QString storeWhy = storeRefusal.isEmpty() ? storeRefusal : expected(storeRefusal, real);

    // TavroDiag: "Update", then its record of the account.
    QString why;
    QCOMPARE(InstallRoot::ensureUpdateFolder(&why), rootWhy.isEmpty());
    QCOMPARE(why, rootWhy);
    why.clear();
    QCOMPARE(InstallRoot::ensureSettingsFile(&why), storeWhy.isEmpty());
    QCOMPARE(why, storeWhy);
    const CUserSettings account;
    // The library's store.
    {
        QRXSettings settings;
        QCOMPARE(settings.OpenSettingFile(), storeWhy.isEmpty());
    }
    const QString read = StoredSettings::stored("OrbelDownloadSite");
    if (storeWhy.isEmpty()) {
        QCOMPARE(read, place == Root::NotThereYet ? QString() : Planted);
        QVERIFY(QFileInfo(folder + "/Update").isDir());
        if (place == Root::NotThereYet) {
            QCOMPARE(modeOf(folder), mode_t(0700));
            QCOMPARE(modeOf(room.filePath("home/new")), mode_t(0700));
        }
        // It holds the sign-in token: others no longer read it.
        QCOMPARE(modeOf(store), mode_t(0600));
        return;
    }
    // Neither deliverable read what lies there, and nothing there changed.
    QCOMPARE(read, QStringLiteral("<closed>"));
    QVERIFY(account.downloadSite != Planted);
    QVERIFY(account.userCenterSite != "http://" + Planted);
    QCOMPARE(contentOf(store), planted);
    QStringList after = QDir(real).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    if (rootWhy.isEmpty())
        after.removeOne("Update"); // the root itself is used
    QCOMPARE(after, before);
}

void TestInstallRoot::withoutAccessLists_data()
{
    QTest::addColumn<int>("mode");      // of the mounted folder
    QTest::addColumn<bool>("isRoot");   // $ORBEL_ROOT names it, or a folder in it
    QTest::addColumn<int>("group");     // Group
    QTest::addColumn<bool>("fat");      // the root and "Update" there already, as FAT shows them
    QTest::addColumn<QString>("refusal");
    const int ours = int(Group::Private);
    const int shared = int(Group::Shared);
    // FAT keeps no access list either: a stick as udisks mounts it (umask
    // 022), folders shown 0755, their modes fixed.
    QTest::newRow("a stick as udisks mounts it") << 0755 << false << ours << false << "";
    QTest::newRow("a stick as udisks mounts it, used before") << 0755 << false << ours << true << "";
    QTest::newRow("a stick all may write (umask 000)")
        << 0777 << false << ours << false << OfRoot + "the folder <way> on the way to it can be written by any user";
    QTest::newRow("a stick all may write, as the root") << 0777 << true << ours << false
                                                          << OfRoot + "any user can write it";
    QTest::newRow("in a folder of the private group") << 0775 << false << ours << false << "";
    QTest::newRow("in a shared group's folder")
        << 0775 << false << shared << false
        << OfRoot + "the folder <way> on the way to it can be written by the group <waygroup>, a group not yours alone";
    QTest::newRow("the root, a shared group's") << 0775 << true << shared << false
                                                << OfRoot + "the group <group> can write it, a group not yours alone";
}

// On a file system that keeps no access lists (ramfs here, FAT on a stick)
// the mode says all: a group's write is judged from it.
void TestInstallRoot::withoutAccessLists()
{
    QFETCH(int, mode);
    QFETCH(bool, isRoot);
    QFETCH(int, group);
    QFETCH(bool, fat);
    QFETCH(QString, refusal);
    // Mounting needs a mount namespace: the case runs again as root of one.
    if (!qEnvironmentVariableIsSet(UserNamespace::InnerVariable)) {
        const QString refused = UserNamespace::refusal(UserNamespace::Role::MountingRoot);
        if (!refused.isEmpty())
            TAVRO_SKIP_NAMESPACE_REFUSED(refused);
        QString output;
        const QString function = QStringLiteral("withoutAccessLists:%1").arg(QLatin1String(QTest::currentDataTag()));
        QVERIFY2(UserNamespace::runTestFunction(UserNamespace::Role::MountingRoot, function, &output),
                 qPrintable(output));
        return;
    }
    QTemporaryDir room;
    const QString mount = room.filePath("stick");
    QVERIFY(QDir().mkdir(mount));
    const QByteArray options = "mode=" + QByteArray::number(mode, 8);
    QVERIFY2(::mount("ramfs", QFile::encodeName(mount).constData(), "ramfs", 0, options.constData()) == 0,
             std::strerror(errno));
    const auto unmount = qScopeGuard([&] { ::umount2(QFile::encodeName(mount).constData(), MNT_DETACH); });
    // No access list to read there: the ENOTSUP branch.
    acl_t acl = ::acl_get_file(QFile::encodeName(mount).constData(), ACL_TYPE_ACCESS);
    QVERIFY(!acl && errno == ENOTSUP);
    const QString folder = isRoot ? mount : mount + "/Orbel";
    if (fat) {
        for (const QString& made : { folder, folder + "/Update" })
            QVERIFY(madeAs(made, 0755, ::geteuid()));
    }
    FatLikeModes modes{ fat ? ModeChange::Refused : ModeChange::Works };
    const QStringList before = QDir(mount).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    TempInstallRoot guard;
    qputenv("ORBEL_ROOT", QFile::encodeName(folder));
    pretendGroupIs(Group(group));
    QCoreApplication::installTranslator(&m_english);
    QString why;
    QCOMPARE(InstallRoot::ensureUpdateFolder(&why), refusal.isEmpty());
    QCOMPARE(why, refusal.isEmpty() ? refusal : expected(refusal, mount, mount));
    if (!refusal.isEmpty()) {
        // Nothing is made on a refused way.
        QCOMPARE(QDir(mount).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
        return;
    }
    QVERIFY(QFileInfo(folder + "/Update").isDir());
    QVERIFY(InstallRoot::ensureSettingsFile(&why));
    if (fat) {
        QCOMPARE(modeOf(folder + "/Update"), mode_t(0755));
        QCOMPARE(modes.asked, 0);
    }
}

QTEST_GUILESS_MAIN(TestInstallRoot)
#include "tst_installroot.moc"
