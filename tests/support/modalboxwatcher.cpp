/*
 * Answers modal dialogs in tests from a queue of actions: a timer started in the constructor polls
 * the active modal widget, and each new visible dialog has its class, name, title and message text
 * recorded, then the first queued action taken and run on it. The timer fires inside the nested
 * loop of exec(), so a blocked dialog is still answered, and waitAllAnswered spins events until
 * the queue empties.
 */
#include "modalboxwatcher.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPushButton>
#include <QtTest>

ModalBoxWatcher::ModalBoxWatcher(QObject* parent, int intervalMs)
    : QObject(parent)
{
    m_timer.setInterval(intervalMs);
    connect(&m_timer, &QTimer::timeout, this, &ModalBoxWatcher::poll);
    m_timer.start();
}

ModalBoxWatcher::~ModalBoxWatcher() = default;

void ModalBoxWatcher::answerMessageBox(QMessageBox::StandardButton button)
{
    m_answers.append([button](QDialog* dialog) {
        QMessageBox* box = qobject_cast<QMessageBox*>(dialog);
        QAbstractButton* b = box ? box->button(button) : nullptr;
        if (b)
            b->click();
        else
            dialog->reject(); // not a message box, or no such button: do not hang the test
    });
}

void ModalBoxWatcher::answerDialog(const std::function<void(QDialog*)>& action)
{
    m_answers.append(action);
}

void ModalBoxWatcher::clickButton(const QString& buttonObjectName)
{
    m_answers.append([buttonObjectName](QDialog* dialog) {
        // Searches the dialog's whole child tree by object name; a missing button rejects the
        // dialog instead.
        QAbstractButton* b = dialog->findChild<QAbstractButton*>(buttonObjectName);
        if (b)
            b->click();
        else
            dialog->reject();
    });
}

bool ModalBoxWatcher::waitAllAnswered(int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!m_answers.isEmpty() && timer.elapsed() < timeoutMs)
        QTest::qWait(10);
    return m_answers.isEmpty();
}

void ModalBoxWatcher::poll()
{
    if (m_answers.isEmpty())
        return;
    QDialog* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    // m_last keeps one dialog that stays open across polls from taking two answers; as a QPointer
    // it goes null once that dialog is deleted.
    if (!dialog || dialog == m_last || !dialog->isVisible())
        return;
    m_last = dialog;
    Seen seen;
    seen.className = QString::fromLatin1(dialog->metaObject()->className());
    seen.objectName = dialog->objectName();
    seen.title = dialog->windowTitle();
    if (QMessageBox* box = qobject_cast<QMessageBox*>(dialog))
        seen.text = box->text();
    m_seen.append(seen);
    const auto action = m_answers.takeFirst();
    action(dialog);
}
