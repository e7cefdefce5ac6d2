#ifndef STANDIN_REQUESTLOG_H
#define STANDIN_REQUESTLOG_H

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QVector>

// Every request the stand-in served, for tests to read back; optionally also
// appended to a file as one JSON object per line. Not thread-safe: the server
// guards it.
class RequestLog
{
public:
    bool setFile(const QString& path, QString* error);
    // Numbers the entry ("seq", from 1) and keeps it.
    int append(QJsonObject entry);
    QJsonArray entries(int since = 0) const;
    void clear();

private:
    QVector<QJsonObject> m_entries;
    int m_next = 1;
    QFile m_file;
};

#endif
