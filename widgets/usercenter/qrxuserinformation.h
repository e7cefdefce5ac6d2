#ifndef QRXUSERINFORMATION_H
#define QRXUSERINFORMATION_H

#include "rxglobal.h"

#include <QString>

class QRXUserInformationPrivate;

// The stored login as the suite's modules see it: every getter reads the
// settings store again, so a login made by another program is seen at once.
// One object for the whole process; each thread reads through a store
// connection of its own.
class RXWIDGETS_EXPORT QRXUserInformation
{
public:
    struct RXWIDGETS_EXPORT VenderInformation
    {
        QString venderText; // the caller's; never stored
        int venderId = 0;
        QString venderName;
    };

    // Deletes the singleton when the library unloads.
    class RXWIDGETS_EXPORT Cleaner
    {
    public:
        ~Cleaner();
    };

    static QRXUserInformation* Instance();
    ~QRXUserInformation();

    QString GetCC();
    QString GetUserName();
    QString GetMyUserName();
    QString GetToken();
    qint64 GetServerSystemTime();

    // The cached vendor record refreshed from the store; null when no vendor
    // is stored. The singleton owns it.
    VenderInformation* GetVenderInformation();
    // Copies the record into the cache; the store is not written.
    void SetVenderInformation(const VenderInformation& information);

private:
    QRXUserInformation();
    QString Text(const QString& key);

    QRXUserInformationPrivate* d;

    static QRXUserInformation* instance;
    static Cleaner clr;

    QRXUserInformation(const QRXUserInformation&) = delete;
    QRXUserInformation& operator=(const QRXUserInformation&) = delete;
};

#endif
