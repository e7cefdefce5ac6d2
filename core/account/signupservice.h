#ifndef SIGNUPSERVICE_H
#define SIGNUPSERVICE_H

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

// One entry of a location pick list, cut to the list's 260-byte texts.
struct LocationItem
{
    char code[260];
    char name[260];
};

// The account's profile as the user service sends it back: the 22 fields of
// the profile record, each present or absent. The dialog keeps its own copy,
// so a save writes back every field the page does not show.
struct UserProfile
{
    std::optional<QByteArray> address;
    std::optional<qint64> birthdays;
    std::optional<QByteArray> city, companyName, continent, country, email, familyPhone, firstName, lastName,
        latitude, longitude, markAddress, mobile, nickName, officePhone, province;
    std::optional<int> sex, userId;
    std::optional<QByteArray> userName;
    std::optional<int> userTypeId;
    std::optional<QByteArray> zipCode;

    // The present fields in element order, numbers as signed decimal text.
    QByteArray signText() const;
};

// The calls of the sign-up wizard: sign-up, e-mail binding, the profile and
// the location lists, all on the user-centre site. Nothing here shows a
// message; the wizard turns the results into its boxes.
class SignUpService
{
public:
    enum { HashFailed = -2 }; // a digest could not be computed; nothing was sent

    struct Reply
    {
        int error = 0;          // the runtime's result, or HashFailed
        bool hasResult = false; // the reply carried its result record
        QByteArray code;        // empty when the record had none
        QByteArray message;
    };

    struct Permit : Reply
    {
        QByteArray cc; // of the new account; empty when absent
    };
    // Password as typed; all five texts always go out, empty ones as empty elements.
    static Permit registePermit(const QString& site, int port, const QByteArray& userName,
                                const QByteArray& password, const QByteArray& email, const QByteArray& mobile,
                                const QByteArray& officePhone, int timeoutSeconds);

    // The password goes out as its MD5; sign = MD5(cc + MD5(password) + email + token).
    static Reply sendBindingEail(const QString& site, int port, const QByteArray& cc, const QByteArray& token,
                                 const QByteArray& password, const QByteArray& email, int timeoutSeconds);

    struct Profile : Reply
    {
        UserProfile profile;
    };
    // sign = MD5(cc + token).
    static Profile getUserFull(const QString& site, int port, const QByteArray& cc, const QByteArray& token,
                               int timeoutSeconds);

    // sign = MD5(profile.signText() + token).
    static Reply updateUserFull(const QString& site, int port, const QByteArray& cc, const QByteArray& token,
                                const UserProfile& profile, int timeoutSeconds);

    enum PlaceKind { Nations, Provinces, Cities };
    struct Places : Reply
    {
        QList<LocationItem> items; // in reply order; nil entries left out
    };
    // key: the nation's code for provinces, the province's code for cities,
    // unused for nations. sign = MD5(cc + token).
    static Places locationList(PlaceKind kind, const QByteArray& key, const QByteArray& language,
                               const QString& site, int port, const QByteArray& cc, const QByteArray& token,
                               int timeoutSeconds);

    // The language of the location requests for a locale code: "zh-cn" for
    // "zh_CN" in any case, "en" for none, else the code unchanged.
    static QString locationLanguage(const QString& localeCode);
    // The locale part of the terms page's file name: "zh_cn" or "en".
    static QString termsCode(const QString& localeCode);
};

#endif
