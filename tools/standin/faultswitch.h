#ifndef STANDIN_FAULTSWITCH_H
#define STANDIN_FAULTSWITCH_H

#include <QJsonArray>
#include <QString>
#include <QStringList>
#include <QVector>

// One armed fault: what a test asked the stand-in to do wrong.
struct Fault {
    QString op;        // operation name, a group ("soap", "download", "oldweb") or "*";
                       // "<op or group>/<versionDetailId>" for one package
    QString mode;
    QString value;
    QString message;   // null: none given
    int remaining = -1; // requests it still applies to; -1 until reset
};

// The armed faults. Not thread-safe: the server guards it.
class FaultSwitch
{
public:
    static QStringList soapModes();
    static QStringList downloadModes();

    // Arms a fault, replacing one armed before for the same op.
    bool add(const Fault& fault, QString* error);
    void clear();
    // The fault that applies to a request of that operation and group (and
    // detail, e.g. a package's versionDetailId), used up by one.
    bool take(const QString& op, const QString& group, Fault* fault, const QString& detail = QString());
    QJsonArray toJson() const;

private:
    QVector<Fault> m_faults;
};

#endif
