/*
 * Tests where the program's config file is found and how it is filled. It checks programConfigFile
 * and CPackageKey's path when the program runs from the build folder, and that $TAVRO_CONFIG_FILE
 * redirects every reader. It checks that mergeProgramConfig seeds or completes a user file from
 * the shipped defaults. It checks that holdsProgramTranslations judges a folder as a file-name
 * filter would. init clears the variable and CPackageKey's set path before each test, so an
 * override from one test cannot reach the next. The helper write() puts files into the one
 * QTemporaryDir member and makes their parent folders.
 */
#include "cpackagekey.h"
#include "programconfig.h"
#include "servicelanguage.h"

#include <QtTest>

#include <QSettings>
#include <QTemporaryDir>

class TestProgramConfig : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void besideTheProgram();
    void overrideServesEveryReader();
    void seedsMissingUserFile();
    void addsOnlyMissingKeys();
    void translationFiles_data();
    void translationFiles();

private:
    // Returns an empty path when the file cannot be opened; callers check that with isEmpty.
    QString write(const QString& name, const QByteArray& body);
    QTemporaryDir m_dir;
};

void TestProgramConfig::init()
{
    QVERIFY(m_dir.isValid());
    qunsetenv("TAVRO_CONFIG_FILE");
    CPackageKey::setConfigFilePath(QString());
}

void TestProgramConfig::cleanup()
{
    qunsetenv("TAVRO_CONFIG_FILE");
}

QString TestProgramConfig::write(const QString& name, const QByteArray& body)
{
    const QString path = m_dir.filePath(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    f.write(body);
    return path;
}

// Run from the build folder: the writable cfg/ beside the program.
void TestProgramConfig::besideTheProgram()
{
    // Run from the build folder, the program is not installed and has no installed data folder.
    QVERIFY(!programIsInstalled());
    QVERIFY(installedDataFolder().isEmpty());
    const QString beside = QCoreApplication::applicationDirPath() + "/cfg/config.ini";
    QCOMPARE(programConfigFile(), beside);
    QCOMPARE(CPackageKey::configFilePath(), beside);
}

// One process reads one file: the interface language, the catalogue's
// language and the package key all follow $TAVRO_CONFIG_FILE.
void TestProgramConfig::overrideServesEveryReader()
{
    const QString file = write("elsewhere/config.ini",
                               "[language]\nlangid=4\ndiagSoftLangid=7\n"
                               "[download]\npackageKey=0123ABCD\n");
    QVERIFY(!file.isEmpty());

    // The file beside the program says something else, so a reader that
    // ignored the variable would be seen.
    QSettings beside(QCoreApplication::applicationDirPath() + "/cfg/config.ini", QSettings::IniFormat);
    // Guarantees that the two files differ, so a reader that ignored the variable would fail the
    // key comparison below.
    QVERIFY(beside.value("/download/packageKey").toString() != "0123ABCD");

    qputenv("TAVRO_CONFIG_FILE", QFile::encodeName(file));
    QCOMPARE(programConfigFile(), file);
    // The raw langid is read as text, while ServiceLanguage maps it to the service's own number.
    QCOMPARE(configuredLanguageId(), QString("4"));
    QCOMPARE(ServiceLanguage::readConfigured(), 3); // Russian, as the service numbers it
    QCOMPARE(CPackageKey::configFilePath(), file);
    QByteArray key;
    QString error;
    QVERIFY2(CPackageKey::load(&key, &error), qPrintable(error));
    // The hex text of packageKey comes back as its bytes.
    QCOMPARE(key, QByteArray::fromHex("0123ABCD"));
}

void TestProgramConfig::seedsMissingUserFile()
{
    const QByteArray body = "; shipped\n[language]\nlangid=1001\n\n[website]\nservices=\n";
    const QString defaults = write("share/cfg/config.ini", body);
    QFile(defaults).setPermissions(QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    // None of these folders exist yet, so the merge must create them.
    const QString user = m_dir.filePath("home/.config/TavroDiag/config.ini");

    QVERIFY(mergeProgramConfig(defaults, user));
    QFile copy(user);
    QVERIFY(copy.open(QIODevice::ReadOnly));
    // Seeding copies the file byte for byte, with its comment and blank line.
    QCOMPARE(copy.readAll(), body);
    QVERIFY(QFileInfo(user).isWritable());
}

void TestProgramConfig::addsOnlyMissingKeys()
{
    const QString defaults = write("share/cfg/config.ini",
                                   "[language]\nlangid=1001\ndiagSoftLangid=1001\n"
                                   "[website]\nservices=\n[download]\npackageKey=AABB\n");
    const QString user = write("user/config.ini", "[language]\nlangid=4\n[website]\nservices=old.example\n");

    QVERIFY(mergeProgramConfig(defaults, user));
    QSettings merged(user, QSettings::IniFormat);
    // Values already in the user file win; only keys it lacks are added from the defaults.
    QCOMPARE(merged.value("/language/langid").toString(), QString("4"));
    QCOMPARE(merged.value("/website/services").toString(), QString("old.example"));
    QCOMPARE(merged.value("/language/diagSoftLangid").toString(), QString("1001"));
    QCOMPARE(merged.value("/download/packageKey").toString(), QString("AABB"));

    // A second start changes nothing.
    const QDateTime before = QFileInfo(user).lastModified();
    QVERIFY(mergeProgramConfig(defaults, user));
    // With no key missing, the merge leaves the file unwritten, so its modification time stays the
    // same.
    QCOMPARE(QFileInfo(user).lastModified(), before);
}

void TestProgramConfig::translationFiles_data()
{
    // Entries of the folder: "name" a file, "name/" a folder, "name>target"
    // a symbolic link.
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<bool>("holds");
    QTest::newRow("one translation") << QStringList { "TavroMekorupdate_en.qm" } << true;
    // Matching ignores case, and the "*" of the filter may match nothing, as the next row shows.
    QTest::newRow("any case") << QStringList { "tavroMEKORUPDATE_zh_TW.QM" } << true;
    QTest::newRow("empty locale") << QStringList { "TavroMekorupdate_.qm" } << true;
    QTest::newRow("other files only")
        << QStringList { "orbel_en.qm", "TavroMekorupdate_en.ts", "TavroMekorupdate_en.qm.bak", "xTavroMekorupdate_en.qm" }
        << false;
    // A folder with a matching name and a broken link do not count; a link to an existing file
    // does.
    QTest::newRow("a folder of that name") << QStringList { "TavroMekorupdate_en.qm/" } << false;
    QTest::newRow("link to a translation") << QStringList { "real.bin", "TavroMekorupdate_de.qm>real.bin" } << true;
    QTest::newRow("broken link") << QStringList { "TavroMekorupdate_de.qm>gone.bin" } << false;
    QTest::newRow("empty folder") << QStringList {} << false;
}

// The start-up's test for "./languages" (and the installed folder) keeps the
// rule of a "TavroMekorupdate_*.qm" name filter of files.
void TestProgramConfig::translationFiles()
{
    QFETCH(QStringList, entries);
    QFETCH(bool, holds);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const QString& entry : entries) {
        if (entry.endsWith('/')) {
            // The trailing "/" marks a folder and is dropped from its name.
            QVERIFY(QDir(dir.path()).mkdir(entry.chopped(1)));
        } else if (entry.contains('>')) {
            const QStringList parts = entry.split('>');
            // The target is relative, so it resolves inside the temporary folder beside the link.
            QVERIFY(QFile::link(parts.at(1), dir.filePath(parts.at(0))));
        } else {
            QFile file(dir.filePath(entry));
            // Opening for writing creates an empty file; its size does not matter to the test.
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
    }
    QCOMPARE(holdsProgramTranslations(dir.path()), holds);
    // QDir's own filter is case-insensitive by default, and QDir::Files skips folders and broken
    // links; it must agree with the program's test in every row.
    const QStringList filtered = QDir(dir.path()).entryList({ "TavroMekorupdate_*.qm" }, QDir::Files);
    QCOMPARE(!filtered.isEmpty(), holds);
    // A folder that does not exist holds no translations.
    QVERIFY(!holdsProgramTranslations(dir.filePath("missing")));
}

QTEST_GUILESS_MAIN(TestProgramConfig)
#include "tst_programconfig.moc"
