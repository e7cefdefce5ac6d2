#ifndef STANDIN_SOAPSERVICES_H
#define STANDIN_SOAPSERVICES_H

#include <QByteArray>
#include <QString>
#include <QStringList>

class Catalogue;
class SoapRequest;
class SoapWriter;
struct Account;
struct XmlNode;

// What one SOAP request got: the HTTP status, the reply and notes for the log.
struct SoapOutcome {
    int status = 200;
    QByteArray body;
    QString outcome;        // "ok", "code", "auth-rejected", "client-fault", ...
    QString code;           // the result code sent, if any
    QString account;        // the account the request acted for
    QStringList wireIssues; // where the request left the client's wire format
};

// The fifteen operations of the platform's services, answered from the
// catalogue. The caller holds the lock that guards the catalogue.
class SoapServices
{
public:
    explicit SoapServices(Catalogue* catalogue);

    // Service path ("/services/loginservice") of an operation, "" when unknown.
    static QString pathOf(const QString& operation);
    static QStringList operations();
    static bool isSoapPath(const QString& path);
    // A request in the RXWidgets user-centre client's form: its message-service
    // operations, or login/products sent without xsi:type on the operation
    // (TavroDiag's requests carry one; both use the same namespace URI).
    static bool isLibraryForm(const SoapRequest& request);
    // The prefix the reply of such a request binds: "tavro" or TavroDiag's "ns1".
    static QString replyPrefix(const SoapRequest& request);

    // Handles a parsed request that came to path; replyNamespace is the one
    // the reply's ns1 prefix is bound to (the service namespace, or a foreign
    // one under the "foreign" fault mode).
    SoapOutcome handle(const QString& path, const SoapRequest& request, const QString& replyNamespace);

    // A well-formed reply of the operation that only carries code and message.
    static QByteArray codeReply(const QString& operation, const QString& replyNamespace,
                                const QString& code, const QString& message, bool library = false);
    // The operation's response without its result record.
    static QByteArray noResultReply(const QString& operation, const QString& replyNamespace, bool library);

private:
    struct Context;
    bool authenticate(Context& c, const QString& signedText);
    void reject(Context& c, const QString& why);
    void expired(Context& c, const QString& outcome);
    void result(Context& c, const QString& code, const QString& message);
    bool readInt(Context& c, const XmlNode& op, const QString& name, bool required, qint64* value, bool* present,
                 bool wide = false);

    void userLogin(Context& c);
    void registePermit(Context& c);
    void sendBindingEail(Context& c);
    void getUserFull(Context& c);
    void updateUserFull(Context& c);
    void locationList(Context& c);
    void getRegisteredProductsForJox(Context& c);
    void softwareQuery(Context& c);
    void getMobileAppSoftMaxVersion(Context& c);
    void getVender(Context& c);
    void queryNewMessageCount(Context& c);

    Catalogue* m_catalogue;
};

#endif
