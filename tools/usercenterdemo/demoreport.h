#ifndef USERCENTERDEMO_DEMOREPORT_H
#define USERCENTERDEMO_DEMOREPORT_H

#include <QObject>
#include <QString>

class QApplication;
class QTextStream;

// A module of the suite starts in the library's language: the language
// code and the translators come from the settings store.
void StartAsModule(QApplication& application);

// Prints the new-message detector's reports, one line each. A report that
// follows a new login token is preceded by a line saying that the detector
// logged in again; the first state 2 report after others says what it means
// and why the automatic login could not help.
class DetectorReport : public QObject
{
    Q_OBJECT
public:
    explicit DetectorReport(QTextStream& out, QObject* parent = nullptr);

public Q_SLOTS:
    void Report(int state, int newMessages);

private:
    QString WhyNoAutomaticLogin() const;

    QTextStream& out;
    QString token;
    int lastState = -3;
};

#endif
