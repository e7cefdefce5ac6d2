#ifndef QTHREADLOGIN_H
#define QTHREADLOGIN_H

#include <QThread>

// A worker shell with nothing to do: its run returns at once.
class QThreadLogin : public QThread
{
    Q_OBJECT
public:
    explicit QThreadLogin(QObject* parent);
    ~QThreadLogin() override;

protected:
    void run() override;
};

#endif
