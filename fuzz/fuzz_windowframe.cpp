// Window-socket frames from other processes: taking frames never reads past
// the buffer, always makes progress or waits for more, and a frame taken
// encodes back to exactly the bytes it came from.
#include "fuzzsupport.h"
#include "windowframe.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray buffer = Fuzz::bytes(data, size);
    for (;;) {
        const QByteArray before = buffer;
        WindowFrame frame;
        const WindowFrame::Status status = WindowFrame::take(&buffer, &frame);
        if (status != WindowFrame::Complete) {
            FUZZ_CHECK(status == WindowFrame::Malformed || buffer == before);
            break;
        }
        FUZZ_CHECK(buffer.size() < before.size());
        FUZZ_CHECK(frame.data.size() <= int(WindowFrame::MaxBody));
        const QByteArray taken = before.left(before.size() - buffer.size());
        FUZZ_CHECK(frame.encode() == taken);
    }
    qint64 result = 0;
    if (WindowFrame::decodeResult(Fuzz::bytes(data, size), &result))
        FUZZ_CHECK(WindowFrame::encodeResult(result) == Fuzz::bytes(data, size));
    return 0;
}
