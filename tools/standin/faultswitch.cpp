/*
 * Keeps the armed faults in a list, at most one per op string. add checks a fault and then arms it
 * or replaces the one for the same op. take picks the most specific fault for a request and uses
 * up one of its count. toJson lists the faults with the counts they have left.
 */
#include "faultswitch.h"

#include "oldwebservice.h"

#include <QJsonObject>

QStringList FaultSwitch::soapModes()
{
    return {"code", "fault", "status", "stall", "drop", "foreign", "noresult"};
}

QStringList FaultSwitch::downloadModes()
{
    return {"code", "nocode", "noname", "nolength", "status", "stall", "drop", "trickle", "hostile"};
}

bool FaultSwitch::add(const Fault& fault, QString* error)
{
    if (fault.op.isEmpty()) {
        *error = "op is missing";
        return false;
    }
    // The mode is checked against the modes of all groups together, not against the modes of the
    // op's own group.
    QStringList modes = soapModes() + downloadModes() + OldWebService::faultModes();
    modes.removeDuplicates();
    if (!modes.contains(fault.mode)) {
        *error = "unknown mode '" + fault.mode + "'; known: " + modes.join(", ");
        return false;
    }
    // A count of -1 is accepted and means no limit, because take only counts down positive values;
    // 0 and anything below -1 are refused.
    if (fault.remaining == 0 || fault.remaining < -1) {
        *error = "count must be a positive number";
        return false;
    }
    for (Fault& f : m_faults) {
        if (f.op == fault.op) {
            f = fault;
            return true;
        }
    }
    m_faults.append(fault);
    return true;
}

void FaultSwitch::clear()
{
    m_faults.clear();
}

bool FaultSwitch::take(const QString& op, const QString& group, Fault* fault, const QString& detail)
{
    // The most specific switch wins: the operation for that detail (a
    // package), the group for it, the operation, its group, then "*".
    QStringList keys;
    if (!detail.isEmpty())
        keys << op + QLatin1Char('/') + detail << group + QLatin1Char('/') + detail;
    keys << op << group << QStringLiteral("*");
    for (const QString& key : qAsConst(keys)) {
        // A key built from an empty group is skipped, so a request without a group falls through
        // to "*".
        if (key.isEmpty())
            continue;
        for (int i = 0; i < m_faults.size(); ++i) {
            Fault& f = m_faults[i];
            if (f.op != key)
                continue;
            *fault = f;
            // The caller gets the fault as it was before this use. A count of 2 applies to two
            // requests and the fault is removed on the second; -1 is never counted down.
            if (f.remaining > 0 && --f.remaining == 0)
                m_faults.removeAt(i);
            return true;
        }
    }
    return false;
}

QJsonArray FaultSwitch::toJson() const
{
    QJsonArray out;
    for (const Fault& f : m_faults) {
        QJsonObject o{{"op", f.op}, {"mode", f.mode}, {"value", f.value}, {"count", f.remaining}};
        if (!f.message.isNull())
            o.insert("message", f.message);
        out.append(o);
    }
    return out;
}
