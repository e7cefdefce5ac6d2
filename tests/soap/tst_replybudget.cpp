// What a reply may make: a text many entries refer to, and many empty
// records, make far more than the reply's size unless the call stops them;
// the largest real replies (a list as large as the size cap allows, lists
// whose entries share a short text) still read whole.

#include "accountservice.h"
#include "repeated.h"
#include "signupservice.h"
#include "soapreplybudget.h"
#include "soapreplybounds.h"
#include "soapreplyserver.h"
#include "soaptestcontext.h"
#include "softquery.h"

#include <QtTest>

using namespace tavrows;

namespace {

const int Unhurried = 600;

QByteArray products(const QByteArray &entries)
{
    return replyEnvelope(responseElement("getRegisteredProductsForJox", "<return><code>0</code>" + entries
                                                                            + "</return>"));
}

// One serial number of the given length, the first entry's, that each of
// the other entries refers to.
QByteArray sharedSerial(int entries, int length)
{
    return products("<productDTOs><serialNo id=\"s\">" + QByteArray(length, '7') + "</serialNo></productDTOs>"
                    + repeated(entries - 1, "<productDTOs><serialNo href=\"#s\"/></productDTOs>"));
}

QByteArray distinctSerials(int entries)
{
    QByteArray list;
    for (int i = 0; i < entries; ++i)
        list += "<productDTOs><serialNo>9865" + QByteArray::number(10000000 + i) + "</serialNo></productDTOs>";
    return products(list);
}

// The work the normal form takes for a reply, as a call's form takes it
// (its maps under the process's key).
qint64 formWork(const QByteArray &reply)
{
    SoapReplyForm::Limits limits;
    limits.maxBytes = std::size_t(-1);
    return qint64(SoapReplyForm::normalize(reply.constData(), std::size_t(reply.size()),
                                           SoapReplyForm::Vocabulary::of(tavrodiag_namespaces), limits)
                      .work);
}

// A serial number of 512 KiB whose markup the form writes otherwise (the
// call reads it as it came, each byte charged twice), with a value of 1 000
// &q; beside it, then as many entries referring to that value (each copy
// priced at the runtime's look-ups) as bring the form's work and that
// reading to the edge of the work the reply's bytes allow: within it, or
// (over) one entry past it. entries: the entries in all.
QByteArray keptSerialAtTheEdge(bool over, int &entries)
{
    const QByteArray kept = "1<b id=\"i\"/>" + QByteArray(512 * 1024, 'y');
    const auto reply = [&](int referring) {
        return products("<productDTOs><serialNo>" + kept + "</serialNo><x id=\"v\">" + QByteArray("&q;").repeated(1000)
                        + "</x></productDTOs>"
                        + repeated(referring, "<productDTOs><serialNo>9876</serialNo><x href=\"#v\"/></productDTOs>"));
    };
    // The work past the edge: the form's and the kept serial number's
    // reading, less what the reply's bytes allow.
    const auto past = [&](int referring) {
        const QByteArray r = reply(referring);
        return formWork(r) + 2 * kept.size()
               - qint64(SoapReplyForm::WorkFactor * std::size_t(r.size()) + SoapReplyForm::WorkBase);
    };
    const qint64 first = past(0);
    int referring = int(-first / (past(1) - first));
    while (referring > 0 && past(referring) > 0)
        --referring;
    while (past(referring + 1) <= 0)
        ++referring;
    referring += over ? 1 : 0;
    entries = 1 + referring;
    return reply(referring);
}

QByteArray softList(const QByteArray &operation, const QByteArray &records)
{
    return replyEnvelope(responseElement(operation, "<return><code>0</code><tavroJoxSoftList>" + records
                                                        + "</tavroJoxSoftList></return>"));
}

QByteArray record(const QByteArray &content)
{
    return "<tavroJoxSoft><lanId>1001</lanId><softId>7</softId><versionDetailId>70</versionDetailId>" + content
           + "</tavroJoxSoft>";
}

QByteArray sharedDescription(const QByteArray &operation, int records, int length)
{
    return softList(operation,
                    record("<softExplain id=\"d\">" + QByteArray(length, 'd') + "</softExplain>")
                        + repeated(records - 1, record("<softExplain href=\"#d\"/>")));
}

// A record with every text as long as the program keeps it.
QByteArray fullRecord(int i, bool sharedShortTexts)
{
    const QByteArray n = QByteArray::number(i);
    const QByteArray name = (n + QByteArray(259, 'n')).left(259);
    const QByteArray shortTexts = sharedShortTexts
        ? QByteArray(i ? "<diagVehicleType href=\"#v\"/><softApplicableArea href=\"#a\"/>"
                       : "<diagVehicleType id=\"v\">Car</diagVehicleType><softApplicableArea id=\"a\">China"
                         "</softApplicableArea>")
        : "<diagVehicleType>" + QByteArray(259, 'v') + "</diagVehicleType><softApplicableArea>"
              + QByteArray(259, 'a') + "</softApplicableArea>";
    return "<tavroJoxSoft xsi:type=\"ns1:TavroJoxSoft\">" + shortTexts + "<lanId>1001</lanId><softExplain>"
           + QByteArray(4095, 'e') + "</softExplain><softId>" + n + "</softId><softName>" + name
           + "</softName><softPackageID>" + name + "</softPackageID><versionDetailId>" + n
           + "</versionDetailId><versionNo>" + QByteArray(259, 'V') + "</versionNo></tavroJoxSoft>";
}

QByteArray fullList(const QByteArray &operation, int records, bool sharedShortTexts)
{
    QByteArray list;
    for (int i = 0; i < records; ++i)
        list += fullRecord(i, sharedShortTexts);
    return softList(operation, list);
}

} // namespace

class TestReplyBudget : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void stubs_data();
    void stubs();
    void registeredProducts_data();
    void registeredProducts();
    void softLists_data();
    void softLists();
    void profileFieldsSharingOneText_data();
    void profileFieldsSharingOneText();
    void unsetValues();
};

void TestReplyBudget::init()
{
    SoftQuery::setTimeoutOverride(Unhurried);
}

void TestReplyBudget::cleanup()
{
    SoftQuery::setTimeoutOverride(0);
}

void TestReplyBudget::stubs_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("result");
    QTest::newRow("300 000 empty records")
        << softList("queryLatestPublicSofts", repeated(300000, "<tavroJoxSoft/>")) << int(SOAP_EOM);
    QTest::newRow("1 400 records of full size") << fullList("queryLatestPublicSofts", 1400, false) << 0;
    QTest::newRow("1 400 records of full size sharing short texts")
        << fullList("queryLatestPublicSofts", 1400, true) << 0;
}

// The runtime's own objects count: a reply of empty elements, each of which
// the runtime makes an object for, ends once they are past the budget.
void TestReplyBudget::stubs()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, result);
    QVERIFY(ULONG64(reply.size()) < SoapReplyBounds::MaxReplyBytes);
    SoapReplyServer server;
    SoapTestContext context(Unhurried);
    ns1__queryLatestPublicSoftsResponse response;
    QCOMPARE(playReply(server, context, reply, &soap_call___ns1__queryLatestPublicSofts, response), result);
    QVERIFY(SoapReplyBudget::spent(context.soap()) <= SoapReplyBudget::allowance(context.soap()));
    // The reply's bytes, its HTTP head among them (and, at worst, one buffer
    // the runtime hands over twice).
    if (result == 0)
        QVERIFY(SoapReplyBudget::allowance(context.soap())
                >= SoapReplyBudget::Factor * ULONG64(reply.size()) + SoapReplyBudget::BaseBytes);
    QVERIFY(SoapReplyBudget::allowance(context.soap())
            <= SoapReplyBudget::Factor * ULONG64(reply.size() + 8192) + SoapReplyBudget::BaseBytes);
    if (result == 0)
        QCOMPARE(response.return_->tavroJoxSoftList->__sizetavroJoxSoft, 1400);
}

void TestReplyBudget::registeredProducts_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("serials");
    QTest::newRow("a 64 KB serial number shared by 400 entries") << sharedSerial(400, 64 * 1024) << int(SOAP_EOM)
                                                                  << 0;
    QTest::newRow("a short serial number shared by 20 000 entries") << sharedSerial(20000, 12) << 0 << 20000;
    QTest::newRow("100 000 serial numbers") << distinctSerials(100000) << 0 << 100000;
    // The work allowance is the reply's own: what the form makes of the
    // reply buys it nothing more to read.
    for (const bool over : {false, true}) {
        int entries = 0;
        const QByteArray reply = keptSerialAtTheEdge(over, entries);
        QTest::addRow("a kept serial number read %s the edge of the work allowance", over ? "past" : "at")
            << reply << (over ? int(SOAP_EOM) : 0) << (over ? 0 : entries);
    }
    QTest::newRow("a list as large as the size cap allows")
        << distinctSerials(int(SoapReplyBounds::MaxReplyBytes / 62)) << 0
        << int(SoapReplyBounds::MaxReplyBytes / 62);
}

// Each entry's serial number is copied out of the reply: a shared one is
// charged for each copy, and past the budget the call fails as out of memory.
void TestReplyBudget::registeredProducts()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, error);
    QFETCH(int, serials);
    QVERIFY(ULONG64(reply.size()) < SoapReplyBounds::MaxReplyBytes);
    SoapReplyServer server;
    server.setSoapReply(reply);
    const AccountService::Products out =
        AccountService::registeredProducts("1", "t", "Tavro Jox", QStringLiteral("http://127.0.0.1"), server.port(),
                                           Unhurried);
    QCOMPARE(out.error, error);
    QCOMPARE(out.serials.size(), serials);
    QCOMPARE(out.succeeded(), error == 0);
}

void TestReplyBudget::softLists_data()
{
    QTest::addColumn<QByteArray>("operation");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("records");
    for (const QByteArray &operation : {QByteArray("queryLatestPublicSofts"), QByteArray("queryLatestDiagSofts")}) {
        QTest::addRow("%s: 5 000 empty records", operation.constData())
            << operation << softList(operation, repeated(5000, "<tavroJoxSoft/>")) << int(SOAP_EOM) << 0;
        QTest::addRow("%s: a 64 KB description shared by 5 000 records", operation.constData())
            << operation << sharedDescription(operation, 5000, 64 * 1024) << int(SOAP_EOM) << 0;
        QTest::addRow("%s: 1 400 records of full size", operation.constData())
            << operation << fullList(operation, 1400, false) << 0 << 1400;
        QTest::addRow("%s: 1 400 records of full size sharing short texts", operation.constData())
            << operation << fullList(operation, 1400, true) << 0 << 1400;
        QTest::addRow("%s: a short description shared by 3 000 records", operation.constData())
            << operation << sharedDescription(operation, 3000, 40) << 0 << 3000;
    }
}

// Each record is some 6 KB however little of the reply it took, and each
// copies its texts: both are charged, and past the budget the list fails as
// out of memory with no record kept.
void TestReplyBudget::softLists()
{
    QFETCH(QByteArray, operation);
    QFETCH(QByteArray, reply);
    QFETCH(int, error);
    QFETCH(int, records);
    QVERIFY(ULONG64(reply.size()) < SoapReplyBounds::MaxReplyBytes);
    SoapReplyServer server;
    server.setSoapReply(reply);
    SoftQuery query("1", "t", "SN", QStringLiteral("http://127.0.0.1"), server.port(), 1001);
    const SoftQuery::Result r = operation == "queryLatestDiagSofts" ? query.latestDiag() : query.latestPublic();
    QCOMPARE(r.error, error);
    QCOMPARE(r.items.size(), records);
    QCOMPARE(r.succeeded(), error == 0);
}

void TestReplyBudget::profileFieldsSharingOneText_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("error");
    QTest::newRow("3 MB") << 3 * 1024 * 1024 << int(SOAP_EOM);
    QTest::newRow("200 KB") << 200 * 1024 << 0;
}

// The profile's 18 texts copied from one text they all refer to.
void TestReplyBudget::profileFieldsSharingOneText()
{
    QFETCH(int, length);
    QFETCH(int, error);
    QByteArray fields = "<address id=\"t\">" + QByteArray(length, 'a') + "</address>";
    for (const char* name : {"city", "companyName", "continent", "country", "email", "familyPhone", "firstName",
                             "lastName", "latitude", "longitude", "markAddress", "mobile", "nickName", "officePhone",
                             "province", "userName", "zipCode"})
        fields += "<" + QByteArray(name) + " href=\"#t\"/>";
    SoapReplyServer server;
    server.setSoapReply(replyEnvelope(responseElement("getUserFull", "<return><code>0</code>" + fields + "</return>")));
    const SignUpService::Profile out =
        SignUpService::getUserFull(QStringLiteral("http://127.0.0.1"), server.port(), "1", "t", Unhurried);
    QCOMPARE(out.error, error);
    QCOMPARE(out.profile.zipCode.has_value(), error == 0);
    if (error == 0)
        QCOMPARE(out.profile.zipCode->size(), length);
}

// A value a reader leaves unset (a reference to nothing the form marked)
// is made on the budget too, and none is made past it.
void TestReplyBudget::unsetValues()
{
    struct soap soap;
    soap_init(&soap);
    QVERIFY(SoapReplyBudget::begin(&soap));
    const ULONG64 before = SoapReplyBudget::spent(&soap);
    int *value = SoapReplyBounds::unsetValue<int>(&soap, nullptr);
    QVERIFY(value);
    QCOMPARE(*value, 0);
    QCOMPARE(SoapReplyBudget::spent(&soap), before + sizeof(int) + SoapReplyBudget::AllocationBytes);
    QVERIFY(!SoapReplyBudget::charge(&soap, SoapReplyBudget::allowance(&soap)));
    QVERIFY(!SoapReplyBounds::unsetValue<int>(&soap, nullptr));
    QCOMPARE(soap.error, int(SOAP_EOM));
    soap_destroy(&soap);
    soap_end(&soap);
    soap_done(&soap);
}

QTEST_GUILESS_MAIN(TestReplyBudget)
#include "tst_replybudget.moc"
