/*
 * Each builder fills a record's text fields through FixedText::set and its numbers directly, or
 * lays out folders and files on disk, returning false at the first step that fails, so a test can
 * wrap it in QVERIFY. The names template reads softName back from any list of records, letting a
 * test compare catalogue results by name and in order.
 */
#ifndef CATALOGUE_FIXTURE_H
#define CATALOGUE_FIXTURE_H

// Small builders for catalogue tests: offers, and device folders on a fake
// USB disk.
#include "fixedtext.h"
#include "profilesoft.h"
#include "softitem.h"
#include "websoft.h"

#include <QDir>
#include <QFile>
#include <QStringList>

namespace Fixture {

inline WebSoft offer(int softId, int type, const QString& name, const QString& pkg, const QString& version,
                     int lang = 1001, const QString& vehicleType = QStringLiteral("1"),
                     const QString& area = QStringLiteral("5"))
{
    WebSoft w;
    w.softId = softId;
    w.type = type;
    FixedText::set(w.softName, name);
    FixedText::set(w.softPackageID, pkg);
    FixedText::set(w.versionNo, version);
    // Derived from softId, so offers with different softIds get different detail ids: softId 7
    // gives 700.
    w.versionDetailId = softId * 100;
    w.lanId = lang;
    // Only type 1 offers get a vehicle type and an applicable area; other types keep those fields
    // as a default WebSoft holds them.
    if (type == 1) {
        FixedText::set(w.diagVehicleType, vehicleType);
        FixedText::set(w.softApplicableArea, area);
    }
    FixedText::set(w.softDescription, name + QStringLiteral(" description"));
    return w;
}

inline ProfileSoft profile(int softId, int type, const QString& name, int select, int lang = 1001)
{
    ProfileSoft p;
    p.softId = softId;
    p.type = type;
    p.lang = lang;
    p.select = select;
    FixedText::set(p.softName, name);
    return p;
}

inline bool makeFile(const QString& path, const QByteArray& content = QByteArray())
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile f(path);
    // True only when the file opens and every byte is written; empty content leaves an empty file.
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
}

// A version folder of a diagnostic software with its language file.
inline bool makeVersion(const QString& softDir, const QString& version, const QString& suffix = QStringLiteral("EN"))
{
    // A null suffix makes the bare version folder with no language file, while an empty but
    // non-null suffix still makes a file named "INI_".
    if (suffix.isNull())
        return QDir().mkpath(softDir + QLatin1Char('/') + version);
    return makeFile(softDir + QLatin1Char('/') + version + QStringLiteral("/INI_") + suffix, "[x]\n");
}

inline bool makeDownloadIni(const QString& folder, const QString& version)
{
    // The version goes in as given: "V1.2" writes "[Info]\nVersion=V1.2\n".
    return makeFile(folder + QStringLiteral("/DOWNLOAD.ini"), "[Info]\nVersion=" + version.toUtf8() + "\n");
}

template <class Record>
QStringList names(const QList<Record>& list)
{
    QStringList n;
    for (const Record& r : list)
        n << FixedText::text(r.softName);
    return n;
}

} // namespace Fixture

#endif
