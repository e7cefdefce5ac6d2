#ifndef SOAPCALLCANCEL_H
#define SOAPCALLCANCEL_H

#include <QMutex>

#include <atomic>

struct soap;

// Lets another thread end a SOAP call that blocks in its socket: cancel()
// shuts the call's connection down, so the call returns at once with a
// failure instead of waiting out its time-out, and every later call through
// this object fails before it connects. Nothing is closed or freed from the
// other thread: the calling thread still closes and frees its own context.
//
// One call at a time: attach() before the call, detach() after, both in the
// calling thread.
class SoapCallCancel
{
public:
    SoapCallCancel();
    ~SoapCallCancel();

    void cancel();
    bool isCancelled() const { return m_cancelled.load(); }

    void attach(struct soap* context);
    void detach(struct soap* context);

private:
    static int openSocket(struct soap* context, const char* endpoint, const char* host, int port);
    static int closeSocket(struct soap* context, int socket);

    QMutex m_lock;
    std::atomic<bool> m_cancelled;
    struct soap* m_context;
    int m_socket;
    int (*m_open)(struct soap*, const char*, const char*, int);
    int (*m_close)(struct soap*, int);

    SoapCallCancel(const SoapCallCancel&) = delete;
    SoapCallCancel& operator=(const SoapCallCancel&) = delete;
};

#endif
