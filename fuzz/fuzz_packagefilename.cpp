// File names from the download server's "content-disposition" header: the
// name kept never leaves the "Update" folder, and is never one of the
// program's own files there, nor one a list's write would remove; nor does
// the name a kept package's marker holds, nor which file (or files, once it
// is deciphered in place) it says it was.
#include "fuzzsupport.h"
#include "installroot.h"
#include "packagefilename.h"
#include "packagestore.h"
#include "staletemporaries.h"

#include <QVector>
#include <QRegularExpression>

namespace {

// Every file the program makes in "Update", as wildcards.
QStringList ownPatterns()
{
    QStringList patterns = StaleTemporaries::updateFolderPatterns() + StaleTemporaries::installPatterns();
    patterns << QStringLiteral(".tavro-keeping-*");
    for (const char* own : { "Setup.xml", "WaitSetup.xml", "UpdateProfile.xml", "sn.xml", "diagnosticlist.xml",
                             "publicsoftlist.xml" }) {
        const QString name = QLatin1String(own);
        patterns << name << name + QStringLiteral(".lock") << name + QStringLiteral(".??????")
                 << name + QStringLiteral(".unreadable-*");
    }
    return patterns;
}

// As a FAT or exFAT folder compares: trailing dots and spaces dropped, and
// in any case.
bool sameOnFat(const QRegularExpression& pattern, const QString& name)
{
    QString n = name;
    while (n.endsWith(QLatin1Char('.')) || n.endsWith(QLatin1Char(' ')))
        n.chop(1);
    for (const QString& form : { n.toUpper(), n.toUpper().toLower(), n.toLower() }) {
        if (pattern.match(form).hasMatch())
            return true;
    }
    return false;
}

void checkSafe(const QString& name)
{
    if (name.isEmpty())
        return;
    FUZZ_CHECK(!name.contains(QLatin1Char('/')));
    FUZZ_CHECK(!name.contains(QLatin1Char('\\')));
    FUZZ_CHECK(!name.startsWith(QLatin1Char('.'))); // also "." and ".."
    static const QVector<QRegularExpression> own = [] {
        QVector<QRegularExpression> compiled;
        for (const QString& pattern : ownPatterns())
            compiled << QRegularExpression(QRegularExpression::anchoredPattern(
                                               QRegularExpression::wildcardToRegularExpression(pattern)),
                                           QRegularExpression::CaseInsensitiveOption);
        return compiled;
    }();
    for (const QRegularExpression& pattern : own)
        FUZZ_CHECK(!sameOnFat(pattern, name));
    // Nor one a list's write takes for what a killed write left.
    static const QRegularExpression leftover(
        QStringLiteral("^(Setup|WaitSetup|UpdateProfile)\\.xml\\.[A-Za-z]{6}$"));
    FUZZ_CHECK(!leftover.match(name).hasMatch());
    for (const QChar c : name)
        FUZZ_CHECK(c.unicode() >= 0x20);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray value = Fuzz::bytes(data, size);
    checkSafe(PackageFileName::sanitise(PackageFileName::fromContentDisposition(value)));
    const QString again = PackageFileName::sanitise(QString::fromUtf8(value));
    checkSafe(again);
    // Whatever the check lets through, it lets through unchanged.
    if (!again.isEmpty())
        FUZZ_CHECK(PackageFileName::sanitise(again) == again);
    // A marker names one such name (and at most one more, a placeholder's)
    // and one package, exactly as written; nothing else is a marker of ours.
    PackageStore::Mark mark;
    const bool ours = PackageStore::isMarker(value);
    if (PackageStore::readMark(value, &mark)) {
        FUZZ_CHECK(ours);
        FUZZ_CHECK(!mark.leaf.isEmpty());
        checkSafe(mark.leaf);
        FUZZ_CHECK(PackageFileName::sanitise(mark.leaf) == mark.leaf);
        if (!mark.placing.isEmpty()) {
            checkSafe(mark.placing);
            FUZZ_CHECK(PackageFileName::sanitise(mark.placing) == mark.placing);
        }
        FUZZ_CHECK(mark.file.size >= 0 && mark.file.md5.size() == 16);
        // The plain archive's digest, once it is deciphered in place.
        FUZZ_CHECK(mark.plain.size >= 0 ? mark.plain.md5.size() == 16 : mark.plain.md5.isEmpty());
        FUZZ_CHECK(PackageStore::markText(mark) == value);
    } else if (ours) {
        FUZZ_CHECK(PackageStore::markText(PackageStore::Mark()) == value);
    }
    if (ours)
        FUZZ_CHECK(value.size() == PackageStore::MarkerBytes);
    return 0;
}
