#ifndef CREGISTER_H
#define CREGISTER_H

#include "cusersettings.h"
#include "signupservice.h"

#include <QDialog>
#include <QList>
#include <QString>

class QLabel;
class QLineEdit;

namespace Ui {
class Register;
}

// The seven texts of the customer page, cut to whole UTF-8 characters.
struct CustomInfo
{
    char city[260];
    char companyName[260];
    char country[260];
    char mobile[260];
    char officePhone[260];
    char province[260];
    char zipCode[260];
};

// The sign-up wizard: terms, account page (sign-up, login, e-mail binding)
// and customer information page (profile with nation, province and city).
// The calls themselves are SignUpService's; this class turns their results
// into the boxes and moves between the pages.
class CRegister : public QDialog
{
    Q_OBJECT
public:
    explicit CRegister(QWidget* parent);
    ~CRegister() override;

    bool checkPermitInput();
    int loginAfterSignUp(QString account, QString password, char* code);
    bool getUserFull();
    void fillCustomInfo();
    void collectCustomInfo();
    QString locationLanguage();

    // The terms page for the configured language, beside the program.
    static QString termsFile();

public slots:
    void onRegister_Permit();
    void onSave_CustomInfo();
    void onRegister_Permit_back();
    void onSave_CustomInfo_back();
    void onPrevious();
    void onNext();
    void onAgree();
    void onDisagree();
    void PageChanged(int index);
    void AccountChanged(QString text);
    void PasswordChanged(QString text);
    void ConfirmChanged(QString text);
    void EmailChanged(QString text);
    void MobileChanged(QString text);
    void OfficetChanged(QString text);
    void GetNational();
    void GetProvincial();
    void GetCity();

private:
    // How far the sign-up of the fields in m_signedUpFields got.
    enum Stage { NotSignedUp, SignedUp, LoggedIn, Bound };

    void setUpControls();
    void tick(QLineEdit* edit, QLabel* label, const QString& text);
    int showBox(bool error, const QString& text, const QString& title = QString());
    bool signUp();
    bool loginStep();
    bool bindStep();
    void enterCustomerPage();
    QByteArray signUpFields() const;
    bool placeReplyFailed(const SignUpService::Places& reply);

    Ui::Register* ui;
    char m_account[260];
    char m_email[260];
    char m_password[260];
    char m_mobile[260];
    char m_officePhone[260];
    CUserSettings m_settings;
    char cc[260];
    char token[260];
    CustomInfo m_customInfo;
    UserProfile m_profile; // own copy of the last fetched profile
    QList<LocationItem> nations;
    QList<LocationItem> provinces;
    QList<LocationItem> cities;
    int nationIndex;
    int provinceIndex;
    int cityIndex;
    Stage m_stage;
    QByteArray m_signedUpFields;
};

#endif
