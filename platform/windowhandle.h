#ifndef WINDOWHANDLE_H
#define WINDOWHANDLE_H

#include "runtimedir.h"

#include <QMetaType>
#include <QString>

// A top-level window of the suite as another program sees it: the name its
// socket has in the runtime folder, and the title when it is known. Null
// when no window was found.
class WindowHandle
{
public:
    WindowHandle() = default;
    explicit WindowHandle(const QString& title)
        : m_key(title.isEmpty() ? QString() : RuntimeDir::encodeName(title))
        , m_title(title)
    {
    }
    static WindowHandle fromKey(const QString& key)
    {
        WindowHandle h;
        h.m_key = key;
        h.m_title = RuntimeDir::decodeName(key);
        return h;
    }

    bool isNull() const { return m_key.isEmpty(); }
    QString key() const { return m_key; }
    // Empty for a window whose long title was hashed into its key.
    QString title() const { return m_title; }

    bool operator==(const WindowHandle& other) const { return m_key == other.m_key; }
    bool operator!=(const WindowHandle& other) const { return m_key != other.m_key; }

private:
    QString m_key;
    QString m_title;
};

Q_DECLARE_METATYPE(WindowHandle)

#endif
