// TavroDiag's SOAP replies as they come off the socket (HTTP head and
// envelope), fed to the call stubs through the runtime's receive callback,
// one response kind chosen by the first byte. Every call ends with a result;
// a successful one holds no nil entry in its repeated elements.
#include "fuzzsupport.h"
#include "soapcall.h"
#include "tavrosoap.h"

#include <cstring>

using namespace tavrows;

namespace {

struct Feed
{
    const char* data;
    size_t left;
};
thread_local Feed feed;

SOAP_SOCKET fakeOpen(struct soap*, const char*, const char*, int)
{
    return 3; // never read or written: the callbacks below stand in
}
int fakeClose(struct soap*, SOAP_SOCKET)
{
    return SOAP_OK;
}
int fakeSend(struct soap*, const char*, size_t)
{
    return SOAP_OK;
}
size_t fakeRecv(struct soap*, char* buffer, size_t length)
{
    const size_t n = std::min(length, feed.left);
    std::memcpy(buffer, feed.data, n);
    feed.data += n;
    feed.left -= n;
    return n;
}

template <class T>
void noNil(T** items, int count)
{
    FUZZ_CHECK(count >= 0);
    FUZZ_CHECK(count == 0 || items);
    for (int i = 0; i < count; ++i)
        FUZZ_CHECK(items[i] != nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int kind = data[0] % 13;
    feed = { reinterpret_cast<const char*>(data) + 1, size - 1 };

    SoapCall c(5, QByteArray("100200300"), QByteArray("0123456789abcdef0123456789abcdef"));
    struct soap* soap = c.context();
    soap->fopen = fakeOpen;
    soap->fclosesocket = fakeClose;
    soap->fsend = fakeSend;
    soap->frecv = fakeRecv;

    int error = 0;
    switch (kind) {
    case 0: {
        ns1__userLogin rq;
        ns1__userLoginResponse rs;
        error = soap_call___ns1__userLogin(soap, c.endpoint("http://127.0.0.1:9/s"), nullptr, &rq, &rs);
        break;
    }
    case 1: {
        ns1__getRegisteredProductsForJox rq;
        ns1__getRegisteredProductsForJoxResponse rs;
        error = soap_call___ns1__getRegisteredProductsForJox(soap, c.endpoint("http://127.0.0.1:9/s"), nullptr, &rq,
                                                             &rs);
        if (error == 0 && rs.return_)
            noNil(rs.return_->productDTOs, rs.return_->__sizeproductDTOs);
        break;
    }
    case 2:
    case 3:
    case 4: {
        ns1__TavroJoxSoftListResult* result = nullptr;
        ns1__queryLatestDiagSofts rq1;
        ns1__queryLatestDiagSoftsResponse rs1;
        ns1__queryLatestPublicSofts rq2;
        ns1__queryLatestPublicSoftsResponse rs2;
        ns1__queryHistoryDiagSofts rq3;
        ns1__queryHistoryDiagSoftsResponse rs3;
        if (kind == 2) {
            error = soap_call___ns1__queryLatestDiagSofts(soap, c.endpoint("http://127.0.0.1:9/s"), nullptr, &rq1, &rs1);
            result = rs1.return_;
        } else if (kind == 3) {
            error =
                soap_call___ns1__queryLatestPublicSofts(soap, c.endpoint("http://127.0.0.1:9/s"), nullptr, &rq2, &rs2);
            result = rs2.return_;
        } else {
            error =
                soap_call___ns1__queryHistoryDiagSofts(soap, c.endpoint("http://127.0.0.1:9/s"), nullptr, &rq3, &rs3);
            result = rs3.return_;
        }
        if (error == 0 && result && result->tavroJoxSoftList)
            noNil(result->tavroJoxSoftList->tavroJoxSoft, result->tavroJoxSoftList->__sizetavroJoxSoft);
        break;
    }
    case 5: {
        ns1__getMobileAppSoftMaxVersion rq;
        ns1__getMobileAppSoftMaxVersionResponse rs;
        error = soap_call___ns1__getMobileAppSoftMaxVersion(soap, c.endpoint("http://127.0.0.1:9/s"), nullptr, &rq,
                                                            &rs);
        break;
    }
    case 6: {
        ns1__registePermit rq;
        ns1__registePermitResponse rs;
        error = soap_call___ns1__registePermit(soap, c.endpoint("http://127.0.0.1:9/s"), nullptr, &rq, &rs);
        break;
    }
    case 7: {
        ns1__sendBindingEail rq;
        ns1__sendBindingEailResponse rs;
        error = soap_call___ns1__sendBindingEail(soap, c.endpoint("http://127.0.0.1:9/s"), nullptr, &rq, &rs);
        break;
    }
    case 8: {
        ns1__getUserFull rq;
        ns1__getUserFullResponse rs;
        error = soap_call___ns1__getUserFull(soap, c.endpoint("http://127.0.0.1:9/s"), nullptr, &rq, &rs);
        break;
    }
    case 9: {
        ns1__updateUserFull rq;
        ns1__updateUserFullResponse rs;
        error = soap_call___ns1__updateUserFull(soap, c.endpoint("http://127.0.0.1:9/s"), nullptr, &rq, &rs);
        break;
    }
    case 10: {
        ns1__getAllNationByLang rq;
        ns1__getAllNationByLangResponse rs;
        error = soap_call___ns1__getAllNationByLang(soap, c.endpoint("http://127.0.0.1:9/s"), nullptr, &rq, &rs);
        if (error == 0 && rs.return_)
            noNil(rs.return_->nationList, rs.return_->__sizenationList);
        break;
    }
    case 11: {
        ns1__getProvinceByNidAndLang rq;
        ns1__getProvinceByNidAndLangResponse rs;
        error = soap_call___ns1__getProvinceByNidAndLang(soap, c.endpoint("http://127.0.0.1:9/s"), nullptr, &rq, &rs);
        if (error == 0 && rs.return_)
            noNil(rs.return_->provinceList, rs.return_->__sizeprovinceList);
        break;
    }
    default: {
        ns1__getCityByPidAndLang rq;
        ns1__getCityByPidAndLangResponse rs;
        error = soap_call___ns1__getCityByPidAndLang(soap, c.endpoint("http://127.0.0.1:9/s"), nullptr, &rq, &rs);
        if (error == 0 && rs.return_)
            noNil(rs.return_->cityList, rs.return_->__sizecityList);
        break;
    }
    }
    return 0;
}
