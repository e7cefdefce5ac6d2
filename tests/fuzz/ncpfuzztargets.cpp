/*
 * Three fuzz targets pass raw bytes to the NCP reply readers and to the download file-name
 * sanitiser, then check the results with require, which aborts the process so that the fuzzing
 * engine or the replay test flags that input. Each target returns 0 only when every check holds.
 */
#include "ncpfuzztargets.h"

#include "fixedtext.h"
#include "ncpreplyreader.h"
#include "packagefilename.h"

#include <QByteArray>
#include <QString>
#include <QTextCodec>

#include <cstdlib>
#include <cstring>

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

// The fixed-size buffer must hold a NUL terminator, so a field filled to its full length fails
// before any decoding. The bytes before the NUL must decode as complete UTF-8; an invalid byte or
// a sequence cut short at the NUL fails.
template <std::size_t N>
void checkText(const char (&buffer)[N])
{
    const void* end = std::memchr(buffer, 0, N);
    require(end != nullptr);
    const QByteArray bytes(buffer, int(static_cast<const char*>(end) - buffer));
    QTextCodec::ConverterState state;
    QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    require(state.invalidChars == 0 && state.remainingChars == 0);
}

} // namespace

int fuzzNcpSoftList(const uint8_t* data, size_t size)
{
    const QByteArray reply(reinterpret_cast<const char*>(data), int(size));
    // Both record types are read from the same reply, and only type 2 may fill diagVehicleType.
    for (int type : { 1, 2 }) {
        QList<WebSoft> out;
        HistoryMap history;
        NcpReplyReader::readSoftList(reply, &out, &history, type, QStringLiteral("2"));
        for (const WebSoft& s : out) {
            checkText(s.softName);
            checkText(s.softPackageID);
            checkText(s.version);
            checkText(s.versionNo);
            checkText(s.diagVehicleType);
            checkText(s.softApplicableArea);
            checkText(s.softDescription);
            require(s.type == type);
            require(s.lanId == 2);
            require(type == 2 || s.diagVehicleType[0] == '\0');
            require(!FixedText::text(s.softPackageID).endsWith(QLatin1String(".exe")));
        }
    }
    return 0;
}

int fuzzNcpSerialList(const uint8_t* data, size_t size)
{
    const QByteArray reply(reinterpret_cast<const char*>(data), int(size));
    // The list starts non-empty, so a reader that appends without clearing the list is caught.
    QStringList out{ QStringLiteral("stale") };
    const bool ok = NcpReplyReader::readSerialList(reply, &out);
    // A rejected reply must still leave the list cleared.
    require(ok || out.isEmpty());
    // "stale" may survive only when the reply itself contains that text.
    require(!out.contains(QStringLiteral("stale")) || reply.contains("stale"));
    return 0;
}

int fuzzContentDisposition(const uint8_t* data, size_t size)
{
    const QByteArray value(reinterpret_cast<const char*>(data), int(size));
    const QString name = PackageFileName::sanitise(PackageFileName::fromContentDisposition(value));
    // An empty name means no file is saved, so nothing is left to check.
    if (name.isEmpty())
        return 0;
    // The name must be a single path component, with no leading dot. It must not be "Setup.xml" in
    // any letter case, and it may contain no control character below 0x20.
    require(!name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')));
    require(name != QLatin1String(".") && name != QLatin1String(".."));
    require(!name.startsWith(QLatin1Char('.')));
    require(name.compare(QLatin1String("Setup.xml"), Qt::CaseInsensitive) != 0);
    for (const QChar c : name)
        require(c.unicode() >= 0x20);
    return 0;
}
