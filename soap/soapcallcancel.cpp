/*
 * Wraps the open and close socket hooks of a gSOAP context so another thread can stop the call.
 * attach saves the original hooks and installs openSocket and closeSocket, which record the live
 * descriptor under the mutex. cancel sets the flag and shuts that descriptor down, and detach puts
 * the original hooks back. openSocket finds the object through the context's user pointer, so
 * attach must come before the call.
 */
#include "soapcallcancel.h"

#include <stdsoap2.h>

#include <sys/socket.h>

#include <type_traits>

static_assert(std::is_same<SOAP_SOCKET, int>::value, "sockets are file descriptors here");

SoapCallCancel::SoapCallCancel()
    : m_cancelled(false)
    , m_context(nullptr)
    , m_socket(SOAP_INVALID_SOCKET)
    , m_open(nullptr)
    , m_close(nullptr)
{
}

SoapCallCancel::~SoapCallCancel() = default;

void SoapCallCancel::cancel()
{
    QMutexLocker lock(&m_lock);
    // The flag is set under the same lock that openSocket takes to record a socket, so a connect
    // that ends during cancel still sees the flag.
    m_cancelled.store(true);
    // Only the connection is shut down; the descriptor stays open until the
    // calling thread closes it, so it cannot be reused under us.
    if (m_socket != SOAP_INVALID_SOCKET)
        ::shutdown(m_socket, SHUT_RDWR);
}

void SoapCallCancel::attach(struct soap* context)
{
    QMutexLocker lock(&m_lock);
    m_context = context;
    m_socket = SOAP_INVALID_SOCKET;
    m_open = context->fopen;
    m_close = context->fclosesocket;
    context->user = this;
    context->fopen = &SoapCallCancel::openSocket;
    context->fclosesocket = &SoapCallCancel::closeSocket;
}

void SoapCallCancel::detach(struct soap* context)
{
    QMutexLocker lock(&m_lock);
    // A context that is not the attached one is left alone.
    if (m_context != context)
        return;
    context->fopen = m_open;
    context->fclosesocket = m_close;
    context->user = nullptr;
    m_context = nullptr;
    m_socket = SOAP_INVALID_SOCKET;
}

int SoapCallCancel::openSocket(struct soap* context, const char* endpoint, const char* host, int port)
{
    auto* self = static_cast<SoapCallCancel*>(context->user);
    // Checked before connecting, so a call after cancel fails without opening a connection.
    if (self->isCancelled()) {
        context->error = SOAP_TCP_ERROR;
        return SOAP_INVALID_SOCKET;
    }
    const int socket = self->m_open(context, endpoint, host, port);
    QMutexLocker lock(&self->m_lock);
    if (socket != SOAP_INVALID_SOCKET) {
        self->m_socket = socket;
        // Checked again under the lock: a cancel that came while the original hook was connecting
        // found no socket to shut down, so the shutdown is done here.
        if (self->isCancelled())
            ::shutdown(socket, SHUT_RDWR);
    }
    return socket;
}

int SoapCallCancel::closeSocket(struct soap* context, int socket)
{
    auto* self = static_cast<SoapCallCancel*>(context->user);
    {
        QMutexLocker lock(&self->m_lock);
        // The recorded descriptor is cleared only when it is the one being closed, so closing any
        // other socket leaves cancel able to reach the live one.
        if (self->m_socket == socket)
            self->m_socket = SOAP_INVALID_SOCKET;
    }
    return self->m_close(context, socket);
}
