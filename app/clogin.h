#ifndef CLOGIN_H
#define CLOGIN_H

#include "accountservice.h"
#include "cusersettings.h"
#include "installroot.h"
#include "ncpreplyreader.h"

#include <QPixmap>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QWidget>

class CMyQHttp;
class QLabelRefresh;
class QThreadLogin;

namespace Ui {
class Login;
}

// The login page: product type, user name, password and "remember me".
// A login signs in at the user centre, stores the account, fetches the
// account's devices for the product type and lets the user pick one; then
// loginDone(0) tells the main window. One hidden instance (getInstance)
// serves the request signing of the rest of the program.
class CLogin : public QWidget
{
    Q_OBJECT
public:
    // Results of requestUserLogin besides 0, the reply's code and the SOAP
    // runtime's error numbers.
    enum { HashFailed = AccountService::HashFailed, ReplyMalformed = AccountService::ReplyMalformed };

    explicit CLogin(QWidget* parent);
    ~CLogin() override;

    // The hidden service instance, created on first use (GUI thread).
    static CLogin* getInstance(QWidget* parent);

    // The request signature's MD5 (see RequestSigner::md5Hex).
    static bool md5Hex(char* text, int length);
    // The web-service endpoint (see RequestSigner::serviceEndpoint).
    static QByteArray serviceEndpoint(const QString& site, int port, const char* service);

    bool checkInput();
    // False, having said why, when the install root or settings.dat is
    // refused.
    bool installRootUsable();
    bool loginAndSave();
    int requestUserLogin(QString userName, QString password, QString site, int port, char* codeOut,
                         char* tokenOut, char* ccOut);
    bool requestRegisteredProducts();
    bool loginOldWeb();
    // The old web service's product class of a serial number (0, 1, 2, -1)
    // and the vehicles folder of a class.
    static int productClassOfSerial(const QString& serial);
    static QString vehicleFolderOfClass(int productClass);
    // The old web service's serial-number reply, in the "Update" folder.
    static constexpr const char* SerialReplyFile = InstallRoot::SerialReplyFile;
    void initTexts();

    // Serial numbers of the last registered-products reply.
    QStringList serialNumbers() const { return m_serials; }

signals:
    void loginDone(int webtype);
    void registersignals(int type);
    void getSNDone(int res, QString code, QString msg);
    void result(int res, QString code);

public slots:
    void onlogin();
    void onRegister();
    void onGetRegisterInfo(int type);
    void onSetting();
    void Result(int res, QString code);
    void SNDone(int res, QString code, QString msg);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int showBox(int icon, const QString& text);
    // The busy overlay, built on first use.
    QLabelRefresh* refreshOverlay();
    void tellKeyringUnavailable();

    QLabelRefresh* m_refresh; // null until the first request
    QString m_refreshCaption;
    QPoint m_refreshPos;
    char m_code[260];
    char m_token[260];
    char m_cc[260];
    QStringList m_serials;
    QString m_productType;
    CUserSettings m_settings;
    QThreadLogin* m_loginThread;
    Ui::Login* ui;
    QPixmap m_background;
    bool m_serialChosen; // the last products request ended with a device chosen
    CMyQHttp* m_http;    // the process-wide old-web client once used; not owned
    NcpReplyReader m_ncpReader;
};

#endif
