#ifndef QLABELREFRESH_H
#define QLABELREFRESH_H

#include <QDialog>

class QLabel;
class QMovie;

// Busy overlay: an animation and a text followed by the seconds elapsed.
// Shown over its parent (showRefresh) or as a modal window (execRefresh).
class QLabelRefresh : public QDialog
{
    Q_OBJECT
public:
    QLabelRefresh(QWidget* parent, QMovie* movie, QString text);
    ~QLabelRefresh() override;

    void showRefresh(bool on, int timeout);
    int execRefresh(int timeout);

    QLabel* imageLabel() const { return m_image; }
    QLabel* textLabel() const { return m_text; }

public slots:
    void Finished(int code);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void stopTimer();

    QLabel* m_image;
    QLabel* m_text;
    QString m_caption;
    QMovie* m_movie;
    int m_timerId;
    int m_seconds;
    int m_timeout;
};

#endif
