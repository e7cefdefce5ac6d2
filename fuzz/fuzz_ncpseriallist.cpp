// The old web service's serial-number replies: a rejected reply leaves the
// list empty, and nothing of an earlier list stays. A reply nesting deeper
// than the bound or declaring an internal entity is rejected.
#include "boundedxml.h"
#include "fuzzsupport.h"
#include "ncpreplyreader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray reply = Fuzz::bytes(data, size);
    QStringList out{ QStringLiteral("\x01stale") };
    const bool ok = NcpReplyReader::readSerialList(reply, &out);
    FUZZ_CHECK(ok || out.isEmpty());
    FUZZ_CHECK(!out.contains(QStringLiteral("\x01stale")));
    if (Fuzz::nestsDeeper(reply, BoundedXml::MaxDepth) || Fuzz::declaresInternalEntity(reply))
        FUZZ_CHECK(!ok);
    return 0;
}
