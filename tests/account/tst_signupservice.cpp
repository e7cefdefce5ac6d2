// The sign-up wizard's calls against the stand-in on 127.0.0.1: what goes on
// the wire, the signs the stand-in checks, the profile copy and the location
// lists; the language helpers.
#include "md5context.h"
#include "signupservice.h"

#include "standinprocess.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

namespace {

// The cc and token the demo account signs in with. Signed calls with this pair are accepted;
// pairing DemoCc with Garage2Token is refused (updateRefusedToken).
const QByteArray DemoCc = "100200300";
const QByteArray DemoToken = "5f0c3d1e9a7b4c2d8e6f1a3b5c7d9e0f";
// A second account whose stored profile lacks birthdays, sex and zip code (profileLackingFields).
// Pairing Garage2Cc with DemoToken is refused (bindingRefusedToken).
const QByteArray Garage2Cc = "100200301";
const QByteArray Garage2Token = "0a1b2c3d4e5f60718293a4b5c6d7e8f9";
// Passed to the binding, profile and location calls. The permit calls pass 20 directly instead.
const int Timeout = 10;

// Lower-case hex digest as bytes. The sign fields read from the request log are compared with it
// after toLatin1().
QByteArray md5(const QByteArray& data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex();
}

} // namespace

// Every case talks to one server process, started once in initTestCase(). It is reset before each
// case, so each case starts from the demo data and an empty request log.
class TestSignUpService : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void signText_data();
    void signText();
    void locationLanguage_data();
    void locationLanguage();
    void termsCode_data();
    void termsCode();

    void permitWire();
    void permitCodes_data();
    void permitCodes();
    void bindingSigned();
    void bindingRefusedToken();
    void hashFailureSendsNothing_data();
    void hashFailureSendsNothing();
    void profileCopied();
    void profileLackingFields();
    void profileRoundTrip();
    void updateRefusedToken();
    void locationLists_data();
    void locationLists();

private:
    // Returns the newest log entry for an operation, or an empty object if there is none.
    QJsonObject last(const QString& op);
    // Host without a port; each call receives the port as a separate argument and builds its
    // address from both.
    QString site() const { return QStringLiteral("http://127.0.0.1"); }
    int port() const { return m_standin.port(); }

    StandinProcess m_standin;
};

void TestSignUpService::initTestCase()
{
    // Aborts the whole run with the server's own reason if it cannot start, since no case can run
    // without it.
    QVERIFY2(m_standin.start(StandinProcess::demoDataPath()), qPrintable(m_standin.errorString()));
}

void TestSignUpService::init()
{
    // Restores the demo data and clears the log. Without this, profileRoundTrip's new city would
    // leak into later cases, and hashFailureSendsNothing could not expect an empty log.
    QVERIFY(m_standin.reset());
}

void TestSignUpService::cleanup()
{
    // Turns hashing back on here rather than inside hashFailureSendsNothing, so a failed check
    // there, which returns early, cannot leave later cases without MD5.
    Md5Context::setAvailable(true);
}

// Scans from newest to oldest, so when a case calls the same operation twice the later call's
// entry wins. An empty object means no such call; its values then read as null.
QJsonObject TestSignUpService::last(const QString& op)
{
    const QJsonArray log = m_standin.requestLog();
    for (int i = log.size() - 1; i >= 0; --i)
        if (log.at(i).toObject().value("op").toString() == op)
            return log.at(i).toObject();
    return QJsonObject();
}

void TestSignUpService::signText_data()
{
    // variant picks how signText() fills the profile: 0 sets nothing, 1 sets eight fields, 2 sets
    // an empty city and two zero numbers.
    QTest::addColumn<int>("variant");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("nothing present") << 0 << QByteArray();
    // The sign text is the present fields joined with no separator, in the order address,
    // birthdays, city, sex, userId, userName, userTypeId, zipCode. For this row that gives a,
    // -3600, Shenz, 1, 12, the user name, 2 and Z.
    QTest::newRow("numbers in their places") << 1 << QByteArray("a-3600Shenz112bob2Z");
    // A present but empty city adds nothing, while present zeros still print, so sex 0 and userId
    // 0 give 00.
    QTest::newRow("empty texts add nothing, zero numbers add 0") << 2 << QByteArray("00");
}

void TestSignUpService::signText()
{
    QFETCH(int, variant);
    QFETCH(QByteArray, expected);
    UserProfile p;
    if (variant == 1) {
        p.address = "a";
        p.birthdays = -3600;
        p.city = "Shenz";
        p.sex = 1;
        p.userId = 12;
        p.userName = "bob";
        p.userTypeId = 2;
        p.zipCode = "Z";
    } else if (variant == 2) {
        // Assigning makes the optional field present even though it is empty. The expected text
        // shows that presence, not value, decides whether a number is written.
        p.city = QByteArray();
        p.sex = 0;
        p.userId = 0;
    }
    QCOMPARE(p.signText(), expected);
}

void TestSignUpService::locationLanguage_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("language");
    // Empty falls back to en, and zh_cn in either case becomes zh-cn. Every other code, zh_TW
    // included, passes through unchanged.
    QTest::newRow("empty") << "" << "en";
    QTest::newRow("zh_cn") << "zh_cn" << "zh-cn";
    QTest::newRow("zh_CN") << "zh_CN" << "zh-cn";
    QTest::newRow("zh_TW") << "zh_TW" << "zh_TW";
    QTest::newRow("de") << "de" << "de";
    QTest::newRow("en") << "en" << "en";
}

void TestSignUpService::locationLanguage()
{
    QFETCH(QString, code);
    QFETCH(QString, language);
    QCOMPARE(SignUpService::locationLanguage(code), language);
}

void TestSignUpService::termsCode_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("terms");
    QTest::newRow("zh_cn") << "zh_cn" << "zh_cn";
    // Unlike locationLanguage, only the exact text zh_cn is kept; every other code, zh_CN
    // included, gives en.
    QTest::newRow("zh_CN is not exact") << "zh_CN" << "en";
    QTest::newRow("zh_TW") << "zh_TW" << "en";
    QTest::newRow("de") << "de" << "en";
    QTest::newRow("empty") << "" << "en";
}

void TestSignUpService::termsCode()
{
    QFETCH(QString, code);
    QFETCH(QString, terms);
    QCOMPARE(SignUpService::termsCode(code), terms);
}

void TestSignUpService::permitWire()
{
    const SignUpService::Permit r =
        SignUpService::registePermit(site(), port(), "Newbie1", "pass word1x", "newbie@example.org", "", "", 20);
    // The stand-in refuses a password with a blank: the wire carried it as typed.
    QCOMPARE(r.error, 0);
    // The refusal comes back as reply code 392 in a parsed result, while error stays 0.
    QVERIFY(r.hasResult);
    QCOMPARE(r.code, QByteArray("392"));
    const QJsonObject entry = last("registePermit");
    QCOMPARE(entry.value("path").toString(), QString("/services/loginservice"));
    QVERIFY(entry.value("cc").isNull()); // no header
    const QString body = entry.value("body").toString();
    QVERIFY(body.contains("<password>pass word1x</password>"));
    // Empty mobile and office-phone fields are sent as empty elements, not left out.
    QVERIFY(body.contains("<mobile></mobile><officePhone></officePhone>"));
    // The permit request goes unsigned: no cc header and no authenticate element.
    QVERIFY(!body.contains("authenticate"));

    const SignUpService::Permit ok =
        SignUpService::registePermit(site(), port(), "Newbie1", "password1", "newbie@example.org", "", "", 20);
    QCOMPARE(ok.code, QByteArray("0"));
    // A granted permit returns a cc for the new account.
    QVERIFY(!ok.cc.isEmpty());
}

void TestSignUpService::permitCodes_data()
{
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<QByteArray>("email");
    QTest::addColumn<QByteArray>("code");
    // The codes come from the demo data: 0 for a free name, 396 for a taken name, 382 for an
    // e-mail address that another account already uses.
    QTest::newRow("new name") << QByteArray("demo1") << QByteArray("x@example.org") << QByteArray("0");
    QTest::newRow("existing name") << QByteArray("garage2") << QByteArray("y@example.org") << QByteArray("396");
    QTest::newRow("e-mail in use") << QByteArray("Fresh1") << QByteArray("demo@tavrodiag.example")
                                   << QByteArray("382");
}

void TestSignUpService::permitCodes()
{
    QFETCH(QByteArray, user);
    QFETCH(QByteArray, email);
    QFETCH(QByteArray, code);
    const SignUpService::Permit r =
        SignUpService::registePermit(site(), port(), user, "password1", email, "13800000000", "", 20);
    // In every row error is 0, because refusals arrive as reply codes rather than as call errors.
    QCOMPARE(r.error, 0);
    QCOMPARE(r.code, code);
}

void TestSignUpService::bindingSigned()
{
    const SignUpService::Reply r = SignUpService::sendBindingEail(site(), port(), Garage2Cc, Garage2Token,
                                                                  "garage2pw", "bound@example.org", Timeout);
    QCOMPARE(r.error, 0);
    QCOMPARE(r.code, QByteArray("0"));
    const QJsonObject entry = last("sendBindingEail");
    QCOMPARE(entry.value("outcome").toString(), QString("ok"));
    QCOMPARE(entry.value("path").toString(), QString("/services/bindingservice"));
    // The password is sent as its MD5 hex, never as typed.
    QVERIFY(entry.value("body").toString().contains("<password>" + md5("garage2pw") + "</password>"));
    // The sign is MD5 over cc, password digest, e-mail and token, concatenated in that order. The
    // server recomputes it, and the ok outcome shows it matched.
    QCOMPARE(entry.value("sign").toString().toLatin1(),
             md5(Garage2Cc + md5("garage2pw") + "bound@example.org" + Garage2Token));

    const SignUpService::Reply taken = SignUpService::sendBindingEail(site(), port(), Garage2Cc, Garage2Token,
                                                                      "garage2pw", "demo@tavrodiag.example", Timeout);
    // An address already bound to the demo account is refused with reply code 388.
    QCOMPARE(taken.code, QByteArray("388"));
}

void TestSignUpService::bindingRefusedToken()
{
    const SignUpService::Reply r = SignUpService::sendBindingEail(site(), port(), Garage2Cc, DemoToken, "garage2pw",
                                                                  "bound@example.org", Timeout);
    // A token from another account fails the call itself, with error 6 and no parsed result.
    QCOMPARE(r.error, 6);
    QVERIFY(!r.hasResult);
}

void TestSignUpService::hashFailureSendsNothing_data()
{
    QTest::addColumn<int>("call");
    QTest::newRow("binding") << 0;
    QTest::newRow("profile") << 1;
    QTest::newRow("save") << 2;
    QTest::newRow("nations") << 3;
}

void TestSignUpService::hashFailureSendsNothing()
{
    QFETCH(int, call);
    // With MD5 unavailable each signed call fails before it connects, which the empty request log
    // then confirms.
    Md5Context::setAvailable(false);
    int error = 0;
    if (call == 0)
        error = SignUpService::sendBindingEail(site(), port(), DemoCc, DemoToken, "demo1234", "a@b.cd", Timeout).error;
    else if (call == 1)
        error = SignUpService::getUserFull(site(), port(), DemoCc, DemoToken, Timeout).error;
    else if (call == 2)
        error = SignUpService::updateUserFull(site(), port(), DemoCc, DemoToken, UserProfile(), Timeout).error;
    else
        error = SignUpService::locationList(SignUpService::Nations, QByteArray(), "en", site(), port(), DemoCc,
                                            DemoToken, Timeout)
                    .error;
    QCOMPARE(error, int(SignUpService::HashFailed));
    QCOMPARE(m_standin.requestLog().size(), 0);
}

void TestSignUpService::profileCopied()
{
    const SignUpService::Profile r = SignUpService::getUserFull(site(), port(), DemoCc, DemoToken, Timeout);
    QCOMPARE(r.error, 0);
    QVERIFY(r.hasResult);
    QCOMPARE(last("getUserFull").value("outcome").toString(), QString("ok"));
    // The profile request is signed with MD5 over the cc followed by the token, with no other
    // fields.
    QCOMPARE(last("getUserFull").value("sign").toString().toLatin1(), md5(DemoCc + DemoToken));
    const UserProfile& p = r.profile;
    QCOMPARE(*p.address, QByteArray("8 Keyuan Road"));
    // birthdays is seconds since the epoch for the birth date at midnight UTC.
    QCOMPARE(*p.birthdays, QDateTime(QDate(1985, 6, 15), QTime(0, 0), Qt::UTC).toSecsSinceEpoch());
    QCOMPARE(*p.city, QByteArray("Shenzhen"));
    QCOMPARE(*p.sex, 1);
    QCOMPARE(*p.userId, 1001);
    QCOMPARE(*p.userTypeId, 2);
    QCOMPARE(*p.zipCode, QByteArray("518057"));
    QCOMPARE(*p.email, QByteArray("demo@tavrodiag.example"));
}

void TestSignUpService::profileLackingFields()
{
    const SignUpService::Profile r = SignUpService::getUserFull(site(), port(), Garage2Cc, Garage2Token, Timeout);
    QCOMPARE(r.error, 0);
    // Fields the server leaves out stay absent rather than becoming zero or empty.
    QVERIFY(!r.profile.birthdays);
    QVERIFY(!r.profile.sex);
    QVERIFY(!r.profile.zipCode);
    QCOMPARE(*r.profile.city, QByteArray("Munich"));
    QCOMPARE(*r.profile.userId, 1002);
}

void TestSignUpService::profileRoundTrip()
{
    UserProfile p = SignUpService::getUserFull(site(), port(), DemoCc, DemoToken, Timeout).profile;
    // A multibyte UTF-8 city checks that non-ASCII text goes out and comes back unchanged.
    p.city = QString::fromUtf8("深圳").toUtf8();
    // An empty zip code is still present, so it is sent as an empty element, unlike an absent
    // field.
    p.zipCode = QByteArray();
    const SignUpService::Reply r = SignUpService::updateUserFull(site(), port(), DemoCc, DemoToken, p, Timeout);
    QCOMPARE(r.error, 0);
    QCOMPARE(r.code, QByteArray("0"));
    const QJsonObject entry = last("updateUserFull");
    QCOMPARE(entry.value("outcome").toString(), QString("ok")); // the stand-in checked the sign
    // The update is signed with MD5 over signText() of the profile sent, followed by the token, so
    // any field change changes the sign.
    QCOMPARE(entry.value("sign").toString().toLatin1(), md5(p.signText() + DemoToken));
    const QString body = entry.value("body").toString();
    // 1985-06-15 is 5644 days after the epoch; 5644 × 86400 = 487641600, the value getUserFull
    // returned.
    QVERIFY(body.contains("<birthdays>487641600</birthdays>"));
    QVERIFY(body.contains("<zipCode></zipCode>"));

    const UserProfile back = SignUpService::getUserFull(site(), port(), DemoCc, DemoToken, Timeout).profile;
    QCOMPARE(QString::fromUtf8(*back.city), QString::fromUtf8("深圳"));
    // A field this case never touched comes back as it was.
    QCOMPARE(*back.nickName, QByteArray("demo"));

    // A profile without the absent fields signs and sends without them.
    const UserProfile thin = SignUpService::getUserFull(site(), port(), Garage2Cc, Garage2Token, Timeout).profile;
    QCOMPARE(SignUpService::updateUserFull(site(), port(), Garage2Cc, Garage2Token, thin, Timeout).code,
             QByteArray("0"));
    // An absent field has no element in the body at all, not even an empty one.
    QVERIFY(!last("updateUserFull").value("body").toString().contains("birthdays"));
}

void TestSignUpService::updateRefusedToken()
{
    const SignUpService::Reply r =
        SignUpService::updateUserFull(site(), port(), DemoCc, Garage2Token, UserProfile(), Timeout);
    // A token that does not belong to the cc makes the update fail with error 12.
    QCOMPARE(r.error, 12);
}

void TestSignUpService::locationLists_data()
{
    // kind selects nations, provinces or cities. key names the parent: empty for nations, a
    // country code for provinces, a province code for cities.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("language");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("nations en") << int(SignUpService::Nations) << QByteArray() << QByteArray("en")
                                << QStringList{ "China", "United States", "Germany" };
    QTest::newRow("nations zh-cn") << int(SignUpService::Nations) << QByteArray() << QByteArray("zh-cn")
                                   << QStringList{ QString::fromUtf8("中国"), QString::fromUtf8("美国") };
    QTest::newRow("provinces") << int(SignUpService::Provinces) << QByteArray("CN") << QByteArray("en")
                               << QStringList{ "Guangdong", "Beijing" };
    QTest::newRow("cities") << int(SignUpService::Cities) << QByteArray("GD") << QByteArray("zh-cn")
                            << QStringList{ QString::fromUtf8("深圳"), QString::fromUtf8("广州") };
    // An unknown key is not an error: it gives code 0 and an empty list.
    QTest::newRow("unknown key") << int(SignUpService::Cities) << QByteArray("XX") << QByteArray("en")
                                 << QStringList();
}

void TestSignUpService::locationLists()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, language);
    QFETCH(QStringList, names);
    const SignUpService::Places r = SignUpService::locationList(SignUpService::PlaceKind(kind), key, language, site(),
                                                                port(), DemoCc, DemoToken, Timeout);
    QCOMPARE(r.error, 0);
    QCOMPARE(r.code, QByteArray("0"));
    QStringList got;
    // Names arrive as UTF-8 bytes and are compared in reply order.
    for (const LocationItem& item : r.items)
        got << QString::fromUtf8(item.name);
    QCOMPARE(got, names);
    // init() cleared the log and this case makes one request, so the last entry is the location
    // call.
    const QJsonObject entry = m_standin.requestLog().last().toObject();
    QCOMPARE(entry.value("path").toString(), QString("/services/locationservice"));
    QCOMPARE(entry.value("outcome").toString(), QString("ok"));
}

QTEST_GUILESS_MAIN(TestSignUpService)
#include "tst_signupservice.moc"
