#ifndef WINDOWENDPOINT_H
#define WINDOWENDPOINT_H

#include "rxexport.h"
#include "windowframe.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QLocalServer;
class QLocalSocket;

// The receiving side of a window of the suite: listens in the runtime folder
// under the window's title so that other programs of the same user find it
// and message it. Each connection carries one message; connections from a
// process of another user are refused before anything is read.
class RXWIDGETS_TEST_EXPORT WindowEndpoint : public QObject
{
    Q_OBJECT
public:
    using PeerLookup = std::function<bool(qintptr fd, quint32* uid)>;

    explicit WindowEndpoint(QObject* parent = nullptr);
    ~WindowEndpoint() override;

    // False when the runtime folder is unusable or a live window already has
    // the title. A socket left behind by an ended program is replaced.
    bool listen(const QString& title);
    void close();
    bool isListening() const;
    QString title() const { return m_title; }

    // Test seam: how the peer's user id of a connection is found.
    void setPeerLookup(const PeerLookup& lookup);

    // The zero-terminated strings of a forwarded command line.
    static QStringList splitCommandLine(const QByteArray& data);

    // Handles one message as if it had arrived; returns the sender's result
    // (copy data: 1 when someone handles it, else 0).
    qint64 dispatch(const WindowFrame& frame);

    // The endpoint of this process listening under key, when it lives in the
    // calling thread (a sent message to it is handed over directly).
    static WindowEndpoint* localEndpoint(const QString& key);

signals:
    void messagePosted(quint32 message, quint64 wParam, qint64 lParam);
    void copyDataReceived(quint64 wParam, quint64 dwData, const QByteArray& data);
    void raiseRequested();
    void hideRequested();
    // A connection from a process of another user (uid 0xFFFFFFFF: unknown).
    void peerRefused(quint32 uid);

private:
    void onNewConnection();
    void readFrom(QLocalSocket* socket, QByteArray* buffer);
    void unregister();

    QLocalServer* m_server;
    QString m_title;
    QString m_key;
    PeerLookup m_peerLookup;
};

#endif
