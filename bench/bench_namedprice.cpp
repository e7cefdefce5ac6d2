// What the SOAP runtime alone spends reading one named reference (&q;,
// &yuml;, ...) against one plain byte, in a text and in an attribute's
// value, and one element a record does not take: the prices the normal form
// charges for each such reference it hands the runtime and for each element
// of a copy. bench/named-reference-price.sh and bench/element-price.sh
// count the instructions of readOnce under callgrind and print the ratios.
//
//     bench_namedprice <text|attribute|record|product> <piece> <count> [names]
//
// reads one element whose text (or attribute value) is piece repeated count
// times, from memory, as the calls' text readers read a content; or, as a
// software record (record) or a products entry (product), one whose content
// is piece repeated. With names, that element carries as many attributes of
// names of their own, which the runtime keeps in its list of attributes and
// walks at each element after it.

#include "tavrosoap.h"

#include <stdsoap2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Input
{
    std::string text;
    size_t at = 0;
};

size_t fromInput(struct soap *soap, char *buffer, size_t length)
{
    Input *in = static_cast<Input *>(soap->user);
    const size_t n = std::min(length, in->text.size() - in->at);
    std::memcpy(buffer, in->text.data() + in->at, n);
    in->at += n;
    return n;
}

} // namespace

enum class Where { Text, Attribute, Record, Product };

// The one function the script counts.
extern "C" __attribute__((noinline)) int readOnce(struct soap *soap, Where where)
{
    if (soap_begin_recv(soap))
        return soap->error;
    if (where == Where::Record) {
        tavrows::ns1__TavroJoxSoft record;
        return tavrows::soap_in_ns1__TavroJoxSoft(soap, "x", &record, nullptr) ? 0 : soap->error;
    }
    if (where == Where::Product) {
        tavrows::ns1__ProductDTO record;
        return tavrows::soap_in_ns1__ProductDTO(soap, "x", &record, nullptr) ? 0 : soap->error;
    }
    if (where == Where::Attribute) {
        if (soap_peek_element(soap))
            return soap->error;
        const char *value = soap_attr_value(soap, "a", 0, 0);
        return value ? int(std::strlen(value) & 1) : -1;
    }
    char *text = nullptr;
    if (!soap_instring(soap, "x", &text, nullptr, 0, 1, 0, -1, nullptr))
        return soap->error;
    return int(std::strlen(text) & 1);
}

int main(int argc, char **argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s text|attribute|record|product PIECE COUNT [NAMES]\n", argv[0]);
        return 2;
    }
    const bool attribute = !std::strcmp(argv[1], "attribute");
    const Where where = attribute ? Where::Attribute
        : !std::strcmp(argv[1], "record") ? Where::Record
        : !std::strcmp(argv[1], "product") ? Where::Product
                                            : Where::Text;
    const std::string piece = argv[2];
    const long count = std::atol(argv[3]);
    std::string content;
    content.reserve(piece.size() * size_t(count));
    for (long i = 0; i < count; ++i)
        content += piece;
    std::string names;
    for (long i = 0, n = argc > 4 ? std::atol(argv[4]) : 0; i < n; ++i)
        names += " n" + std::to_string(i) + "=\"\"";
    Input in;
    in.text = attribute ? "<x" + names + " a=\"" + content + "\"/>" : "<x" + names + ">" + content + "</x>";
    struct soap *soap = soap_new1(SOAP_C_UTFSTRING | SOAP_ENC_XML);
    soap->namespaces = tavrows::tavrodiag_namespaces;
    soap->frecv = fromInput;
    soap->user = &in;
    const int result = readOnce(soap, where);
    std::printf("%s %s x %ld: %d\n", argv[1], piece.c_str(), count, result);
    soap_destroy(soap);
    soap_end(soap);
    soap_free(soap);
    return 0;
}
