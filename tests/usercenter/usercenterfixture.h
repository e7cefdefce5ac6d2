#ifndef USERCENTERFIXTURE_H
#define USERCENTERFIXTURE_H

#include "soapreplyserver.h"
#include "tempinstallroot.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <memory>

class CredentialBackend;

// The three services of the user-centre client as reply servers on
// 127.0.0.1, a settings store in one install root for the whole run (the
// user information keeps its store connection for the life of the process)
// and a test keyring.
class UserCenterFixture
{
public:
    void start(CredentialBackend *keyring);
    void finish();
    // Empties the store and points its three sites at the servers.
    void reset();
    // A statement on the store file through a connection of the test's own.
    bool sql(const QString &statement);

    SoapReplyServer login;
    SoapReplyServer product;
    SoapReplyServer message;

private:
    std::unique_ptr<TempInstallRoot> m_root;
};

// A reply envelope whose body holds <operation>Response with content, after
// an optional SOAP header.
QByteArray serviceReply(const QByteArray &operation, const QByteArray &content,
                        const QByteArray &header = QByteArray());
// The reply header of an expired login (code -1).
QByteArray expiredHeader();

#endif
