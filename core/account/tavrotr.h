#ifndef TAVROTR_H
#define TAVROTR_H

#include <QCoreApplication>

// Every text of the program is translated in the one context "tavroupdate":
// write tavroupdate::tr("...") so that lupdate files it there.
class tavroupdate
{
    Q_DECLARE_TR_FUNCTIONS(tavroupdate)
public:
    // A web-service call whose reply was refused as too much: past the size
    // cap, or making far more than its size (the call's result 20).
    static QString replyTooMuch() { return tr(ReplyTooMuch); }
    static constexpr const char* ReplyTooMuch = QT_TRANSLATE_NOOP("tavroupdate", "服务器回复的数据过多，无法处理！");
};

#endif
