// The old web service's software-list replies: every text of every record
// is terminated UTF-8, of the type and language asked for; ".exe" codes
// give no record; every software read has a history list. A reply nesting
// deeper than the bound or declaring an internal entity gives nothing.
#include "boundedxml.h"
#include "fixedtext.h"
#include "fuzzsupport.h"
#include "ncpreplyreader.h"

#include <QTextCodec>

#include <cstring>

namespace {

template <std::size_t N>
void checkText(const char (&buffer)[N])
{
    const void* end = std::memchr(buffer, 0, N);
    FUZZ_CHECK(end != nullptr);
    const int size = int(static_cast<const char*>(end) - buffer);
    QTextCodec::ConverterState state;
    QTextCodec::codecForName("UTF-8")->toUnicode(buffer, size, &state);
    FUZZ_CHECK(state.invalidChars == 0 && state.remainingChars == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray reply = Fuzz::bytes(data, size);
    const bool refused = Fuzz::nestsDeeper(reply, BoundedXml::MaxDepth) || Fuzz::declaresInternalEntity(reply);
    for (int type : { 1, 2 }) {
        QList<WebSoft> out;
        HistoryMap history;
        const bool ok = NcpReplyReader::readSoftList(reply, &out, &history, type, QStringLiteral("2"));
        if (refused)
            FUZZ_CHECK(!ok && out.isEmpty() && history.isEmpty());
        for (const WebSoft& s : out) {
            checkText(s.softName);
            checkText(s.softPackageID);
            checkText(s.version);
            checkText(s.versionNo);
            checkText(s.diagVehicleType);
            checkText(s.softApplicableArea);
            checkText(s.softDescription);
            FUZZ_CHECK(s.type == type);
            FUZZ_CHECK(s.lanId == 2);
            FUZZ_CHECK(type == 2 || s.diagVehicleType[0] == '\0');
            FUZZ_CHECK(!FixedText::text(s.softPackageID).endsWith(QLatin1String(".exe")));
        }
    }
    return 0;
}
