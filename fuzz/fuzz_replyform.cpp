// The normal form a SOAP reply's body is read into before the runtime
// parses it, held to the checks of replyformcheck.h: its shape, its limits,
// its kept contents, its form of itself, and its work from both sides (never
// less than the runtime's price of reading the form, its own work past that
// linear in the reply, under a limit above that bound so that the check can
// fail; refused under the call's own limit where it would pass it).
#include "fuzzsupport.h"
#include "replyformcheck.h"
#include "soapreplyform.h"
#include "tavrosoap.h"

#include <cstdio>

namespace {

SoapReplyForm::Form normalize(const char* data, size_t size, size_t limit, size_t work)
{
    SoapReplyForm::Limits limits;
    limits.maxBytes = limit;
    limits.maxWork = work;
    return SoapReplyForm::normalize(data, size, SoapReplyForm::Vocabulary::of(tavrows::tavrodiag_namespaces), limits);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const ReplyFormCheck::Broken broken = ReplyFormCheck::check(reinterpret_cast<const char*>(data), size, normalize);
    if (broken) {
        if (!broken.figures.empty())
            std::fprintf(stderr, "%s\n", broken.figures.c_str());
        std::fprintf(stderr, "invariant broken: %s (replyformcheck.h:%d)\n", broken.condition, broken.line);
        std::abort();
    }
    return 0;
}
