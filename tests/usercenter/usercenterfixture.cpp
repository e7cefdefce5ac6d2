/*
 * Test fixture for the user-centre client: start brings up the three reply servers, installs the
 * given keyring backend and creates the install root, and finish undoes the last two in reverse
 * order. reset and sql both open settings.dat under that root, so they may only run between start
 * and finish. reset writes the servers' URLs, so start must have run first. serviceReply and
 * expiredHeader build the SOAP envelopes the servers send back.
 */
#include "usercenterfixture.h"

#include "credentialstore.h"
#include "storedsettings.h"
#include "usercentersoap.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

void UserCenterFixture::start(CredentialBackend *keyring)
{
    login.start();
    product.start();
    message.start();
    CredentialStore::setBackend(keyring);
    m_root.reset(new TempInstallRoot);
}

void UserCenterFixture::finish()
{
    CredentialStore::setBackend(nullptr);
    m_root.reset();
}

void UserCenterFixture::reset()
{
    // Clears every stored setting so that one test's values never reach the next.
    sql(QStringLiteral("DELETE FROM setting_table"));
    StoredSettings::put(QStringLiteral("OrbelUserCenterSite"), QString::fromLatin1(login.url()));
    StoredSettings::put(QStringLiteral("OrbelProductSite"), QString::fromLatin1(product.url()));
    StoredSettings::put(QStringLiteral("OrbelSite"), QString::fromLatin1(message.url()));
}

bool UserCenterFixture::sql(const QString &statement)
{
    bool ok = false;
    {
        // The handle lives in an inner block because Qt wants every QSqlDatabase copy gone before
        // removeDatabase drops the named connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("direct"));
        db.setDatabaseName(m_root->filePath(QStringLiteral("settings.dat")));
        // If the open fails, the statement is never run, and the result is false either way.
        ok = db.open() && QSqlQuery(db).exec(statement);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("direct"));
    return ok;
}

QByteArray serviceReply(const QByteArray &operation, const QByteArray &content, const QByteArray &header)
{
    const QByteArray uri = UserCenterSoap::ServiceNamespace;
    // The header goes between the Envelope tag and the Body and is left out when empty; operation
    // "login" gives a body element named loginResponse in the service namespace.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\""
           " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
           + header + "<soap:Body><ns2:" + operation + "Response xmlns:ns2=\"" + uri + "\">" + content + "</ns2:"
           + operation + "Response></soap:Body></soap:Envelope>";
}

QByteArray expiredHeader()
{
    return "<soap:Header><h:r xmlns:h=\"" + QByteArray(UserCenterSoap::ServiceNamespace)
           + "\"><code>-1</code><message>expired</message></h:r></soap:Header>";
}
