/*
 * Private state of the login dialog: the form, the record the requests fill, the last prompt or
 * error text, and the flag that stops a second login starting during one.
 */
#ifndef QRXUSERLOGIN_P_H
#define QRXUSERLOGIN_P_H

#include "qrxdialog_p.h"
#include "qrxuserlogin.h"
#include "ui_qrxuserlogin.h"

#include <memory>

struct LoginInformation;

// The form's texts are in the translation context "RXDialog".
class Ui_QRXUserLogin : public Ui_RXDialog
{
};

class RXWIDGETS_TEST_EXPORT QRXUserLoginPrivate : public QRXDialogPrivate
{
    QRX_DECLARE_PUBLIC(QRXUserLogin)
public:
    QRXUserLoginPrivate();
    ~QRXUserLoginPrivate() override;

    void init(const QString& prompt);

    std::unique_ptr<Ui_QRXUserLogin> ui;
    std::unique_ptr<LoginInformation> storedLogin;
    QString promptText;
    bool loggingIn = false;
};

#endif
