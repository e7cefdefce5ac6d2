// The install root and its "Update" folder are made owner-only, whether the
// root is the default one or one named by $ORBEL_ROOT that is not there yet.
#include "installroot.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

class TestInstallRoot : public QObject
{
    Q_OBJECT
private slots:
    void missingNamedRootIsOwnerOnly();
};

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

QTEST_GUILESS_MAIN(TestInstallRoot)
#include "tst_installroot.moc"
