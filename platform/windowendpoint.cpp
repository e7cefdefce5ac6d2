/*
 * Serves a window's messages over a user-only QLocalServer socket whose path comes from the window
 * title. listen claims the path, replacing a socket that nothing answers on, and registers the
 * endpoint process-wide under the handle's key; close undoes both. Each connection's peer uid is
 * checked first. Its bytes are then buffered until one WindowFrame is complete, emitted as a
 * signal, answered for copy data, and disconnected.
 */
#include "windowendpoint.h"

#include "localsocketwindows.h"
#include "peercredentials.h"
#include "windowhandle.h"

#include <QFile>
#include <QHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMetaMethod>
#include <QMutex>
#include <QThread>
#include <QTimer>

#include <memory>

#include <sys/stat.h>

namespace {

// A connection that sends no complete message in time is dropped.
const int IdleConnectionMs = 5000;

QMutex g_registryLock;
// Maps a handle key to the endpoint listening under it. It can be read from any thread, so every
// access holds g_registryLock.
QHash<QString, WindowEndpoint*> g_registry;

} // namespace

WindowEndpoint::WindowEndpoint(QObject* parent)
    : QObject(parent)
    , m_server(new QLocalServer(this))
{
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    m_server->setMaxPendingConnections(64);
    connect(m_server, &QLocalServer::newConnection, this, &WindowEndpoint::onNewConnection);
}

WindowEndpoint::~WindowEndpoint()
{
    close();
}

bool WindowEndpoint::listen(const QString& title)
{
    close();
    const WindowHandle handle(title);
    const QString path = LocalSocketWindows::socketPath(handle);
    if (path.isEmpty())
        return false;

    struct stat st;
    // lstat does not follow a symlink, so a link or a regular file at the path is left alone and
    // listen fails.
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode))
            return false;
        if (!LocalSocketWindows().find(title).isNull())
            return false; // a live window has this title
        // Nothing answers at the path, so the socket is taken as left by an ended program and
        // removed before listening.
        QLocalServer::removeServer(path);
    }
    if (!m_server->listen(path))
        return false;

    m_title = title;
    m_key = handle.key();
    QMutexLocker lock(&g_registryLock);
    g_registry.insert(m_key, this);
    return true;
}

void WindowEndpoint::close()
{
    unregister();
    if (m_server->isListening())
        m_server->close();
    m_title.clear();
    m_key.clear();
}

void WindowEndpoint::unregister()
{
    QMutexLocker lock(&g_registryLock);
    // Removes only its own entry, so a later endpoint registered under the same key is not
    // dropped.
    if (!m_key.isEmpty() && g_registry.value(m_key) == this)
        g_registry.remove(m_key);
}

bool WindowEndpoint::isListening() const
{
    return m_server->isListening();
}

void WindowEndpoint::setPeerLookup(const PeerLookup& lookup)
{
    m_peerLookup = lookup;
}

WindowEndpoint* WindowEndpoint::localEndpoint(const QString& key)
{
    QMutexLocker lock(&g_registryLock);
    WindowEndpoint* e = g_registry.value(key);
    // Endpoints of other threads give null, so a caller never calls one directly across threads.
    return (e && e->thread() == QThread::currentThread()) ? e : nullptr;
}

QStringList WindowEndpoint::splitCommandLine(const QByteArray& data)
{
    QStringList args;
    int start = 0;
    while (start < data.size()) {
        int end = data.indexOf('\0', start);
        if (end < 0)
            end = data.size();
        args.append(QString::fromLocal8Bit(data.constData() + start, end - start));
        // Example: "a\0\0b" gives ["a", "", "b"]. A last string without a terminator is still
        // taken.
        start = end + 1;
    }
    return args;
}

void WindowEndpoint::onNewConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        quint32 uid = 0xFFFFFFFFu;
        const qintptr fd = socket->socketDescriptor();
        const bool known = m_peerLookup ? m_peerLookup(fd, &uid) : PeerCredentials::uidOf(fd, &uid);
        if (!known || uid != PeerCredentials::ownUid()) {
            socket->abort();
            socket->deleteLater();
            emit peerRefused(known ? uid : 0xFFFFFFFFu);
            continue;
        }

        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, socket, [this, socket, buffer] { readFrom(socket, buffer.get()); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QTimer::singleShot(IdleConnectionMs, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        // Data that arrived before the socket object existed.
        QMetaObject::invokeMethod(socket, [this, socket, buffer] { readFrom(socket, buffer.get()); }, Qt::QueuedConnection);
    }
}

void WindowEndpoint::readFrom(QLocalSocket* socket, QByteArray* buffer)
{
    // After one frame the socket is done, so later readyRead calls or the queued first read do
    // nothing.
    if (socket->property("orbel_done").toBool())
        return;
    buffer->append(socket->readAll());
    // Caps the buffered bytes just above the largest body, so a sender cannot make the buffer grow
    // without end.
    if (buffer->size() > int(WindowFrame::MaxBody) + 128) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    WindowFrame frame;
    switch (WindowFrame::take(buffer, &frame)) {
    case WindowFrame::Incomplete:
        return;
    case WindowFrame::Malformed:
        socket->setProperty("orbel_done", true);
        socket->abort();
        socket->deleteLater();
        return;
    case WindowFrame::Complete:
        break;
    }
    socket->setProperty("orbel_done", true);
    const qint64 result = dispatch(frame);
    // Only copy data gets an 8-byte result; the other kinds are closed without an answer.
    if (frame.kind == WindowFrame::CopyData) {
        socket->write(WindowFrame::encodeResult(result));
        socket->flush();
    }
    socket->disconnectFromServer();
}

qint64 WindowEndpoint::dispatch(const WindowFrame& frame)
{
    switch (frame.kind) {
    case WindowFrame::Post:
        emit messagePosted(frame.message, frame.wParam, frame.lParam);
        return 0;
    case WindowFrame::CopyData: {
        // Checked before emitting. The result is 1 only when some slot is connected to
        // copyDataReceived, whatever that slot does.
        const qint64 handled = isSignalConnected(QMetaMethod::fromSignal(&WindowEndpoint::copyDataReceived)) ? 1 : 0;
        emit copyDataReceived(frame.wParam, frame.dwData, frame.data);
        return handled;
    }
    case WindowFrame::Raise:
        emit raiseRequested();
        return 0;
    case WindowFrame::Hide:
        emit hideRequested();
        return 0;
    }
    return 0;
}
