#ifndef ACCOUNTSERVICE_H
#define ACCOUNTSERVICE_H

#include <QByteArray>
#include <QList>
#include <QString>

// Product-type text to number: "Tavro Jox" 1, "Tavro Mirun" 2, "TavroIV" 3,
// "MekorIII" 4, "Other Products" 5 (the old web service), anything else 0.
int productTypeFromName(const QString& name);

// The sign-in calls of the login page: userLogin on the user centre and
// getRegisteredProductsForJox on the product site. Nothing here shows a
// message; the page turns the results into its boxes.
class AccountService
{
public:
    // Results besides 0, the reply's code and the SOAP runtime's error numbers.
    enum {
        HashFailed = -2,     // the password or the request could not be digested; nothing was sent
        ReplyMalformed = -3  // the reply had no result, a code that is not a number, or no cc/token
    };

    struct Login
    {
        // 0: signed in, cc and token set. Else the runtime's error, the
        // reply's non-zero code as a number, HashFailed or ReplyMalformed.
        int result = 0;
        bool hasCode = false; // the reply carried a code (kept in code)
        QByteArray code;
        QByteArray cc;
        QByteArray token;
    };
    // The password goes out as its MD5; texts are cut to 259 bytes.
    static Login userLogin(const QString& userName, const QString& password, const QString& site, int port,
                           int timeoutSeconds);

    struct Products
    {
        int error = 0;          // the runtime's result, or HashFailed
        bool hasResult = false; // the reply carried its result record
        QByteArray code;
        QByteArray message;
        QList<QByteArray> serials; // in reply order; nil entries and entries without number left out

        bool succeeded() const { return error == 0 && hasResult && code == "0"; }
    };
    // sign = MD5(cc + product type + token); the product type is cut to 255 bytes.
    static Products registeredProducts(const QByteArray& cc, const QByteArray& token, const QByteArray& productType,
                                       const QString& site, int port, int timeoutSeconds);
};

#endif
