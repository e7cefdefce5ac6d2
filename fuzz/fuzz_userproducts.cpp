// The library's products reply (and, when a device is bound, the vendor reply
// after a "#NEXT#" line) through RequestRegisteredProducts. Nil entries are
// passed over; the check succeeds only on a reply in order, either keeping
// the stored serial number that the reply lists or binding the first entry
// with a serial number; the stored serial number is never emptied. What the
// reply makes (the runtime's objects and values, the copies of the serial
// numbers compared) stays within the budget of its size; past it the check
// fails and says so.
// What the runtime is handed of each reply holds no id or reference and
// declares each namespace once, on its root (formcheck.h).
#include "soapreplybudget.h"
#include "usercenterfeed.h"
#include "usercenterrequests.h"

#include <cstring>

using namespace UserCenterFuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    setup();
    setReplies(Fuzz::bytes(data, size));
    const QString storedSerial = QStringLiteral("986590000102");
    storeValue(QStringLiteral("OrbelUserCC"), QStringLiteral("100200300"));
    storeValue(QStringLiteral("OrbelUserToken"), QStringLiteral("0123456789abcdef0123456789abcdef"));
    storeValue(QStringLiteral("OrbelUserSN"), storedSerial);

    Context own;
    product::tavro__getRegisteredProductsForJox rq;
    product::tavro__getRegisteredProductsForJoxResponse rs;
    const int error =
        product::soap_call___tavro__getRegisteredProductsForJox(own.get(), "http://127.0.0.1:9/s", nullptr, &rq, &rs);
    const product::tavro__ProductDTOResult* r = rs.return_;
    FUZZ_CHECK(SoapReplyBudget::spent(own.get()) <= SoapReplyBudget::allowance(own.get()));
    FUZZ_CHECK(SoapReplyBudget::allowance(own.get())
               <= SoapReplyBudget::Factor * ULONG64(size + SOAP_BUFLEN) + SoapReplyBudget::BaseBytes);
    const bool expired = error == 0 && own.get()->header && own.get()->header->code && *own.get()->header->code == -1;
    const bool inOrder = error == 0 && !expired && r && r->code == 0;
    bool listed = false;
    bool tooMuch = false;
    QString first;
    if (inOrder) {
        FUZZ_CHECK(r->__sizeproductDTOs >= 0);
        FUZZ_CHECK(r->__sizeproductDTOs == 0 || r->productDTOs);
        // The check charges a copy of each serial number it compares, up to
        // the stored one.
        ULONG64 charged = SoapReplyBudget::spent(own.get());
        for (int i = 0; i < r->__sizeproductDTOs && !listed; ++i) {
            const product::tavro__ProductDTO* e = r->productDTOs[i];
            if (!e)
                continue;
            if (e->serialNo) {
                charged += 2 * ULONG64(std::strlen(e->serialNo)) + SoapReplyBudget::AllocationBytes;
                if (charged > SoapReplyBudget::allowance(own.get())) {
                    tooMuch = true;
                    break;
                }
            }
            const QString serial = e->serialNo ? QString::fromUtf8(e->serialNo) : QString();
            if (first.isEmpty() && !serial.isEmpty())
                first = serial;
            listed = serial.compare(storedSerial, Qt::CaseInsensitive) == 0;
        }
    }

    rewindTo(0);
    QString text = QStringLiteral("untouched");
    const bool ok = RequestRegisteredProducts(text);
    const QString after = storedValue(QStringLiteral("OrbelUserSN"));
    FUZZ_CHECK(!after.isEmpty());
    if (!inOrder) {
        FUZZ_CHECK(!ok);
        FUZZ_CHECK(after == storedSerial);
        FUZZ_CHECK(feed.calls == 2);
    } else if (tooMuch) {
        FUZZ_CHECK(!ok && text == QString::fromUtf8("服务器回复的数据过多"));
        FUZZ_CHECK(after == storedSerial);
        FUZZ_CHECK(feed.calls == 2);
    } else if (listed) {
        FUZZ_CHECK(ok && text == QLatin1String("untouched"));
        FUZZ_CHECK(after == storedSerial);
        FUZZ_CHECK(feed.calls == 2); // no vendor request
    } else if (first.isEmpty()) {
        FUZZ_CHECK(!ok && !text.isEmpty() && text != QLatin1String("untouched"));
        FUZZ_CHECK(after == storedSerial);
    } else {
        FUZZ_CHECK(after == first);
        FUZZ_CHECK(feed.calls == 3); // the vendor request of the bound device
        FUZZ_CHECK(ok == (text == QLatin1String("untouched")));
    }
    UserCenterFuzz::checkHandedForm();
    return 0;
}
