/*
 * Runs the two sign-in SOAP calls and reduces each reply to a plain result record. userLogin
 * hashes the password, calls the login service and accepts only code "0" with non-empty cc and
 * token. Those two then feed registeredProducts, which signs cc, product type and token with MD5,
 * calls the product service and gathers the serial numbers from the reply.
 */
#include "accountservice.h"

#include "fixedtext.h"
#include "requestsigner.h"
#include "soapcall.h"
#include "soapreplybudget.h"
#include "tavrosoap.h"

// Exact, case-sensitive match: "TavroIV" gives 3, while "tavroiv" or "Tavro IV" gives 0.
int productTypeFromName(const QString& name)
{
    if (name == QLatin1String("Tavro Jox"))
        return 1;
    if (name == QLatin1String("Tavro Mirun"))
        return 2;
    if (name == QLatin1String("TavroIV"))
        return 3;
    if (name == QLatin1String("MekorIII"))
        return 4;
    if (name == QLatin1String("Other Products"))
        return 5;
    return 0;
}

AccountService::Login AccountService::userLogin(const QString& userName, const QString& password,
                                                const QString& site, int port, int timeoutSeconds)
{
    Login out;
    // FixedText::set fills these 260-byte buffers, so a user name or password longer than 259
    // bytes is cut before hashing.
    char user[260];
    char pass[260];
    FixedText::set(user, userName.toUtf8());
    FixedText::set(pass, password.toUtf8());
    // From here the password buffer holds its digest, and that digest is what the request sends;
    // if hashing fails, nothing goes out.
    if (!RequestSigner::md5Hex(pass, 0)) {
        out.result = HashFailed;
        return out;
    }

    SoapCall call(timeoutSeconds);
    char version[] = "V1.0";
    tavrows::ns1__userLogin request;
    tavrows::ns1__userLoginResponse response;
    request.loginKey = user;
    request.mobileAppVersion = version;
    request.password = pass;
    const int error = tavrows::soap_call___ns1__userLogin(
        call.context(), call.endpoint(RequestSigner::serviceEndpoint(site, port, "loginservice")), nullptr,
        &request, &response);
    // A transport or SOAP fault returns the runtime's number and leaves hasCode false.
    if (error != 0) {
        out.result = error;
        return out;
    }
    const tavrows::ns1__LoginResult* result = response.return_;
    if (!result || !result->code) {
        out.result = ReplyMalformed;
        return out;
    }
    // Set before the code is checked, so a refused login still passes its code to the caller.
    out.hasCode = true;
    out.code = QByteArray(result->code);
    if (out.code != "0") {
        int number = 0;
        // A code that is no number, or a zero written otherwise ("00"), is no answer.
        out.result = SoapCall::codeNumber(out.code, &number) && number != 0 ? number : int(ReplyMalformed);
        return out;
    }
    // Success without the values every later request is signed with is no success.
    if (!result->cc || !result->token || !result->cc[0] || !result->token[0]) {
        out.result = ReplyMalformed;
        return out;
    }
    out.cc = QByteArray(result->cc);
    out.token = QByteArray(result->token);
    return out;
}

AccountService::Products AccountService::registeredProducts(const QByteArray& cc, const QByteArray& token,
                                                            const QByteArray& productType, const QString& site,
                                                            int port, int timeoutSeconds)
{
    Products out;
    // Cut to 255 bytes once, so the signed type and the sent type are the same bytes.
    const QByteArray type = productType.left(255);
    char sign[1024];
    FixedText::set(sign, cc + type + token);
    if (!RequestSigner::md5Hex(sign, 0)) {
        out.error = HashFailed;
        return out;
    }

    // Writable copies whose data() pointers the request holds; they live until the call has
    // returned.
    QByteArray ccText = cc;
    QByteArray typeText = type;
    SoapCall call(timeoutSeconds, cc, QByteArray(sign));
    tavrows::ns1__getRegisteredProductsForJox request;
    tavrows::ns1__getRegisteredProductsForJoxResponse response;
    request.cc = ccText.data();
    request.productType = typeText.data();
    out.error = tavrows::soap_call___ns1__getRegisteredProductsForJox(
        call.context(), call.endpoint(RequestSigner::serviceEndpoint(site, port, "productService")), nullptr,
        &request, &response);
    // With no result record, hasResult stays false, so succeeded() is false even when error is 0.
    if (out.error != 0 || !response.return_)
        return out;
    const tavrows::ns1__ProductDTOResult* result = response.return_;
    out.hasResult = true;
    out.code = QByteArray(result->code);
    out.message = QByteArray(result->message);
    // A nil array yields no serials even when its size is positive.
    for (int i = 0; result->productDTOs && i < result->__sizeproductDTOs; ++i) {
        const tavrows::ns1__ProductDTO* product = result->productDTOs[i];
        // A nil entry or one without a number names no device to choose.
        if (!product || !product->serialNo || !product->serialNo[0])
            continue;
        // Entries may share one serial number (href): each copy is charged
        // to the call's budget, and past it the call fails as out of memory.
        if (!SoapReplyBudget::chargeText(call.context(), product->serialNo)) {
            out.error = SOAP_EOM;
            out.serials.clear();
            return out;
        }
        out.serials.append(QByteArray(product->serialNo));
    }
    return out;
}
