/*
 * Implements an event that carries one integer connection state. The state starts at 0 and is
 * copied together with the QEvent base in both the copy constructor and the assignment operator.
 */
#include "qrxnetconnectevent.h"

QRXNetConnectEvent::QRXNetConnectEvent(QEvent::Type type)
    : QEvent(type)
    , m_state(0)
{
}

QRXNetConnectEvent::QRXNetConnectEvent(const QRXNetConnectEvent& other)
    : QEvent(other)
    , m_state(other.m_state)
{
}

QRXNetConnectEvent& QRXNetConnectEvent::operator=(const QRXNetConnectEvent& other)
{
    QEvent::operator=(other);
    m_state = other.m_state;
    return *this;
}

QRXNetConnectEvent::~QRXNetConnectEvent() = default;

int QRXNetConnectEvent::GetState() const
{
    return m_state;
}

void QRXNetConnectEvent::SetState(int state)
{
    m_state = state;
}
