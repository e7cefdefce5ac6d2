// File names from the download server's "content-disposition" header: the
// name kept never leaves the "Update" folder; nor does the name a kept
// package's marker holds, nor which file it says it was.
#include "fuzzsupport.h"
#include "packagefilename.h"
#include "packagestore.h"

namespace {

void checkSafe(const QString& name)
{
    if (name.isEmpty())
        return;
    FUZZ_CHECK(!name.contains(QLatin1Char('/')));
    FUZZ_CHECK(!name.contains(QLatin1Char('\\')));
    FUZZ_CHECK(!name.startsWith(QLatin1Char('.'))); // also "." and ".."
    for (const char* list : { "Setup.xml", "WaitSetup.xml", "UpdateProfile.xml" }) {
        FUZZ_CHECK(name.compare(QLatin1String(list), Qt::CaseInsensitive) != 0);
        FUZZ_CHECK(name.compare(QLatin1String(list) + QLatin1String(".lock"), Qt::CaseInsensitive) != 0);
    }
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
    // A marker names one such name and one file, exactly as written.
    PackageStore::Mark mark;
    if (PackageStore::readMark(value, &mark)) {
        FUZZ_CHECK(!mark.leaf.isEmpty());
        checkSafe(mark.leaf);
        FUZZ_CHECK(PackageFileName::sanitise(mark.leaf) == mark.leaf);
        FUZZ_CHECK(PackageStore::markText(mark) == value);
    }
    return 0;
}
