#ifndef QRXNETCONNECTEVENT_H
#define QRXNETCONNECTEVENT_H

#include "rxglobal.h"

#include <QEvent>

// An event that carries a network-connection state, for the suite's modules.
class RXWIDGETS_EXPORT QRXNetConnectEvent : public QEvent
{
public:
    explicit QRXNetConnectEvent(QEvent::Type type);
    QRXNetConnectEvent(const QRXNetConnectEvent& other);
    QRXNetConnectEvent& operator=(const QRXNetConnectEvent& other);
    virtual ~QRXNetConnectEvent();

    int GetState() const;
    void SetState(int state);

private:
    int m_state;
};

#endif
