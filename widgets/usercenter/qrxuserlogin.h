#ifndef QRXUSERLOGIN_H
#define QRXUSERLOGIN_H

#include "qrxdialog.h"

class QRXUserLoginPrivate;

// The login dialog of the suite's modules: a login and the check that the
// stored device belongs to the account, run in the GUI thread; Accepted
// when both succeed, leaving the login in the settings store.
class RXWIDGETS_EXPORT QRXUserLogin : public QRXDialog
{
    Q_OBJECT
public:
    QRXUserLogin(QWidget* parent, QString& prompt);
    virtual ~QRXUserLogin();

    virtual void UserLogin();
    // A login from the stored values, without a window, in any thread.
    static bool AutoLogin(QString& error);

    void SetPromptInformation(const QString& text);
    void GetLoginInformation(QString& account, QString& password);
    void GetLoginInformation(QString& account, QString& password, bool& remember);

protected:
    QRXUserLogin(QRXUserLoginPrivate& dd, QWidget* parent, QString& prompt);

    void RetranslateMyUi() override;
    virtual void InitializeLoginInformation(QString& account, QString& password, bool showRegister);
    void keyPressEvent(QKeyEvent* event) override;

protected slots:
    void OnLoginClicked();
    void OnCancelClicked();
    void OnRegisterClicked();

private:
    void Connect();
    void ShowPrompt(const QString& text);

    QRX_DECLARE_PRIVATE(QRXUserLogin)
    Q_DISABLE_COPY(QRXUserLogin)
};

#endif
