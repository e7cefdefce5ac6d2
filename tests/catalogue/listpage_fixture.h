/*
 * World's constructor saves ORBEL_ROOT and installs an in-memory credential backend. setUp then
 * builds the root, the USB copy, the configuration and the signed-in settings, and sets the
 * current product type and serial. The destructor undoes all of it and searches the drives again.
 * The free helpers read a table's column texts and the check boxes kept as index widgets in column
 * 1, and tick those boxes by clicking them. plug uses drive, so it needs setUp to have run first.
 */
#ifndef LISTPAGE_FIXTURE_H
#define LISTPAGE_FIXTURE_H

// The list page's world for one test: an install root named "Orbel" (device
// kind 1 finds its folders by that name on the USB disk), a settings store
// signed in to the stand-in's demo account, the program configuration, and a
// USB disk folder holding a copy of the demo content.
#include "credentialstore.h"
#include "cudisksearch.h"
#include "currentvalues.h"
#include "qrxsettings.h"
#include "removabledrives.h"

#include "memorycredentialbackend.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMessageBox>
#include <QCheckBox>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

namespace ListPageFixture {

const QString DemoSerial = QStringLiteral("986590000101"); // a "Tavro Jox"

inline bool copyTree(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        // The target keeps the path below from: with from "/src/demo-usb", the entry
        // "/src/demo-usb/a/b.ini" becomes to + "/a/b.ini".
        const QString target = to + it.filePath().mid(from.size());
        if (it.fileInfo().isDir()) {
            if (!QDir().mkpath(target))
                return false;
        } else if (!QDir().mkpath(QFileInfo(target).absolutePath()) || !QFile::copy(it.filePath(), target)) {
            return false;
        }
    }
    return true;
}

inline QString demoUsbSource()
{
    return QStringLiteral(TAVRO_SOURCE_DIR "/tools/standin/data/demo-usb");
}

class World
{
public:
    World()
    {
        m_oldRoot = qgetenv("ORBEL_ROOT");
        CredentialStore::setBackend(&m_keyring);
    }
    ~World()
    {
        qputenv("ORBEL_ROOT", m_oldRoot);
        qunsetenv("TAVRO_REMOVABLE_DRIVES");
        qunsetenv("TAVRO_CONFIG_FILE");
        // A default-constructed hook clears any free-space hook a test installed.
        RemovableDrives::setFreeSpaceHook(RemovableDrives::FreeSpaceHook());
        // Searching again after the variable is unset leaves the global finder holding no drive in
        // m_dir, which is deleted after this body runs.
        theUDiskSearch.searchUDisks();
        CredentialStore::setBackend(nullptr);
        currentProductType = 0;
        currentSerialNo.clear();
    }

    bool setUp(const QString& productSite, int deviceKind = 1, const QString& serial = DemoSerial,
               const QString& langSetting = QString())
    {
        if (!m_dir.isValid())
            return false;
        root = m_dir.filePath(QStringLiteral("Orbel"));
        drive = m_dir.filePath(QStringLiteral("usb"));
        if (!QDir().mkpath(root) || !QDir().mkpath(drive) || !copyTree(demoUsbSource(), drive))
            return false;
        qputenv("ORBEL_ROOT", QFile::encodeName(root));

        configFile = m_dir.filePath(QStringLiteral("config.ini"));
        {
            QSettings config(configFile, QSettings::IniFormat);
            if (!langSetting.isEmpty())
                config.setValue(QStringLiteral("/language/diagSoftLangid"), langSetting);
        }
        qputenv("TAVRO_CONFIG_FILE", QFile::encodeName(configFile));

        QRXSettings store;
        if (!store.OpenSettingFile())
            return false;
        store.SetCustomValue(QStringLiteral("OrbelProductSite"), productSite);
        store.SetCustomValue(QStringLiteral("OrbelUserName"), QStringLiteral("demo"));
        store.SetCustomValue(QStringLiteral("OrbelUserCC"), QStringLiteral("100200300"));
        store.SetCustomValue(QStringLiteral("OrbelUserToken"), QStringLiteral("5f0c3d1e9a7b4c2d8e6f1a3b5c7d9e0f"));
        store.SetCustomValue(QStringLiteral("OrbelUserSN"), serial);

        currentProductType = deviceKind;
        currentSerialNo = serial;
        // Plugging in comes last, so the search sees the copied content and the stored account.
        plug(true);
        return true;
    }

    // Puts the USB disk in or takes it out; the finder searches again only
    // when asked to.
    void plug(bool in, bool search = true)
    {
        // Taking the disk out sets the variable to an empty value rather than to drive.
        qputenv("TAVRO_REMOVABLE_DRIVES", in ? QFile::encodeName(drive) : QByteArray());
        // With search false, a test can change the disk's presence and check behaviour before the
        // finder notices.
        if (search)
            theUDiskSearch.searchUDisks();
    }

    static QString storedSerial()
    {
        QRXSettings store;
        // "<closed>" marks a store that failed to open, so it stays distinct from an empty stored
        // serial.
        return store.OpenSettingFile() ? store.GetCustomValue(QStringLiteral("OrbelUserSN")).toString()
                                       : QStringLiteral("<closed>");
    }

    QString root;
    QString drive;
    QString configFile;

private:
    QTemporaryDir m_dir;
    QByteArray m_oldRoot;
    MemoryCredentialBackend m_keyring;
};

// Texts of one column of a table.
inline QStringList column(const QTableView* table, int col)
{
    QStringList texts;
    for (int row = 0; row < table->model()->rowCount(); ++row)
        texts << table->model()->index(row, col).data().toString();
    return texts;
}

inline QList<bool> ticks(const QTableView* table)
{
    QList<bool> t;
    for (int row = 0; row < table->model()->rowCount(); ++row) {
        auto* box = qobject_cast<QCheckBox*>(table->indexWidget(table->model()->index(row, 1)));
        // A row with no check box counts as unticked.
        t << (box && box->isChecked());
    }
    return t;
}

inline void tick(QTableView* table, int row, bool on)
{
    auto* box = qobject_cast<QCheckBox*>(table->indexWidget(table->model()->index(row, 1)));
    QVERIFY(box);
    // Clicking only on a difference means asking for the current state leaves the box alone.
    if (box->isChecked() != on)
        box->click(); // as the user does: the button rule follows
}

inline void tickOnly(QTableView* table, const QList<int>& rows)
{
    // Every row is visited: rows not listed get unticked, and listed numbers past the last row are
    // ignored.
    for (int row = 0; row < table->model()->rowCount(); ++row)
        tick(table, row, rows.contains(row));
}

// What a message box showed, answered with Ok.
struct Box
{
    QString text;
    QString title;
    QMessageBox::Icon icon;
};

} // namespace ListPageFixture

#endif
