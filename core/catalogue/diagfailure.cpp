/*
 * Turns a diagnostic query's call error and reply code into a DiagFailure: which box the page
 * shows, what happens to the serial number, and whether the page stays, refreshes or logs off. Any
 * nonzero error decides on its own, whatever the code holds.
 */
#include "diagfailure.h"

#include "tavrotr.h"

#include <QCoreApplication>

namespace {

const char* const NetworkFault = QT_TRANSLATE_NOOP("tavroupdate", "网络有故障，请检查网络连接！");

DiagFailure make(DiagFailure::Box box, const char* text, DiagFailure::Serial serial, DiagFailure::Then then)
{
    DiagFailure f;
    f.box = box;
    f.text = text;
    f.serial = serial;
    f.then = then;
    return f;
}

} // namespace

DiagFailure DiagFailure::decide(int error, const QString& code, int serialResetCount)
{
    // Of the call failures, only error 28 leaves the user on the page; all the others log off and
    // keep the serial number.
    if (error == 28)
        return make(CriticalBox, QT_TRANSLATE_NOOP("tavroupdate", "获取诊断软件失败：服务器超时！"), KeepSerial, StayOnPage);
    if (error == 20) // a reply refused as too much
        return make(CriticalBox, tavroupdate::ReplyTooMuch, KeepSerial, LogOff);
    if (error != 0) // -1, 12, -2 and every other failure of the call
        return make(CriticalBox, NetworkFault, KeepSerial, LogOff);

    // Code "0" is success: the default DiagFailure shows nothing, keeps the serial number and
    // stays.
    if (code == QLatin1String("0"))
        return DiagFailure();
    if (code == QLatin1String("664")) {
        // Only a page's first "664" (count 0) warns and refreshes using the serial number from the
        // message. Later ones log off silently with an empty serial number; both cases set
        // serialReset so the caller counts them.
        DiagFailure f = serialResetCount == 0
            ? make(WarningBox,
                   QT_TRANSLATE_NOOP("tavroupdate", "因网站更新了诊断接头资料，需删除当前存储的所有诊断软件！"),
                   SerialFromMessage, RefreshPage)
            : make(NoBox, nullptr, EmptySerial, LogOff);
        f.serialReset = true;
        return f;
    }
    if (code == QLatin1String("405"))
        return make(CriticalBox, QT_TRANSLATE_NOOP("tavroupdate", "获取诊断软件失败：请求不存在！"), EmptySerial, LogOff);
    if (code == QLatin1String("401"))
        return make(CriticalBox, QT_TRANSLATE_NOOP("tavroupdate", "获取诊断软件失败：请求参数为空！"), EmptySerial, LogOff);
    if (code == QLatin1String("402"))
        return make(CriticalBox, QT_TRANSLATE_NOOP("tavroupdate", "获取诊断软件失败：请求参数非法！"), EmptySerial, LogOff);
    // "606", any other code, and a reply without one: a failure.
    return make(CriticalBox, QT_TRANSLATE_NOOP("tavroupdate", "获取诊断软件失败：请求失败！"), EmptySerial, LogOff);
}
