#ifndef MODALBOXWATCHER_H
#define MODALBOXWATCHER_H

#include <QDialogButtonBox>
#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>

class QDialog;

// Answers modal boxes in tests. Each queued answer is given to the next
// QMessageBox or QDialog that becomes the active modal widget; the watcher
// polls with a timer, so it works from inside exec().
//
//   ModalBoxWatcher watcher;
//   watcher.answerMessageBox(QMessageBox::Ok);
//   watcher.answerDialog([](QDialog* d) { d->accept(); });
//   code that opens a message box, then a dialog ...
//   QCOMPARE(watcher.seen().size(), 2);
class ModalBoxWatcher : public QObject
{
    Q_OBJECT
public:
    // What was answered, in order.
    struct Seen
    {
        QString className;  // e.g. "QMessageBox", "CUDisk"
        QString objectName;
        QString title;      // window title
        QString text;       // a message box's text; empty for other dialogs
    };

    explicit ModalBoxWatcher(QObject* parent = nullptr, int intervalMs = 20);
    ~ModalBoxWatcher() override;

    // The next message box is answered by clicking this standard button.
    void answerMessageBox(QMessageBox::StandardButton button);

    // The next modal dialog (message boxes included) is handed to the action,
    // which must close it (accept(), reject(), a click, ...).
    void answerDialog(const std::function<void(QDialog*)>& action);

    // The next modal dialog: click its push button with this object name.
    void clickButton(const QString& buttonObjectName);

    int pending() const { return m_answers.size(); }
    const QList<Seen>& seen() const { return m_seen; }

    // Waits (processing events) until every queued answer was given. The
    // limit only ends a test that would hang; a loaded machine takes seconds
    // for what a round trip to a server does.
    bool waitAllAnswered(int timeoutMs = 60000);

private slots:
    void poll();

private:
    QTimer m_timer;
    QList<std::function<void(QDialog*)>> m_answers;
    QList<Seen> m_seen;
    QPointer<QDialog> m_last;
};

#endif
