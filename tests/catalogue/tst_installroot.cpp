// The install root and its "Update" folder are made owner-only, whether the
// root is the default one or one named by $ORBEL_ROOT that is not there yet.
// A link of the user's in the place of "Update" is followed to a folder only
// the user can write, which is used as it is.
#include "installroot.h"

#include "machineskip.h"
#include "staletemporaries.h"
#include "tempinstallroot.h"
#include "updatelink.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <grp.h>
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

mode_t modeOf(const QString& path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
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
    void privateGroup_data();
    void privateGroup();
    void ownFileNames_data();
    void ownFileNames();

private:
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
}

void TestInstallRoot::linkedUpdateFolder()
{
    QFETCH(int, kind);
    QFETCH(int, group);
    QFETCH(QString, refusal);
    QCoreApplication::installTranslator(&m_english);
    TempInstallRoot root;
    const UpdateLink link(UpdateLink::Kind(kind), InstallRoot::updateFolder());
    if (!link.failure().isEmpty())
        TAVRO_MACHINE_SKIP(link.failure());
    pretendGroupIs(Group(group));
    const mode_t before = modeOf(link.target());
    QString why;
    const bool followed = InstallRoot::ensureUpdateFolder(&why);
    // Where the link leads keeps its mode, used or not.
    QCOMPARE(modeOf(link.target()), before);
    QVERIFY(QFileInfo(InstallRoot::updateFolder()).isSymLink());
    if (refusal.isEmpty()) {
        QVERIFY2(followed, qPrintable(why));
        return;
    }
    QVERIFY(!followed);
    struct stat st = {};
    ::stat(QFile::encodeName(link.target()).constData(), &st);
    const QString middle = QFileInfo(link.target()).absolutePath() + QStringLiteral("/middle");
    QCOMPARE(why, QStringLiteral("refused to use %1: ").arg(InstallRoot::updateFolder())
                      + QString(refusal).replace("<group>", groupName(st.st_gid)).replace("<middle>", middle));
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
