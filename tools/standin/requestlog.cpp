/*
 * Numbers each entry, keeps it in memory and, when a file is set, appends it there as one compact
 * JSON line flushed at once.
 */
#include "requestlog.h"

#include <QJsonDocument>

bool RequestLog::setFile(const QString& path, QString* error)
{
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        *error = QString("cannot write the log %1: %2").arg(path, m_file.errorString());
        return false;
    }
    return true;
}

int RequestLog::append(QJsonObject entry)
{
    const int seq = m_next++;
    entry.insert("seq", seq);
    m_entries.append(entry);
    if (m_file.isOpen()) {
        m_file.write(QJsonDocument(entry).toJson(QJsonDocument::Compact) + '\n');
        m_file.flush();
    }
    return seq;
}

QJsonArray RequestLog::entries(int since) const
{
    QJsonArray out;
    // Only entries numbered above since are returned, so passing the last seq seen gives just the
    // newer ones.
    for (const QJsonObject& e : m_entries)
        if (e.value("seq").toInt() > since)
            out.append(e);
    return out;
}

void RequestLog::clear()
{
    // Numbering goes on, so a test can still tell old entries from new ones.
    m_entries.clear();
}
