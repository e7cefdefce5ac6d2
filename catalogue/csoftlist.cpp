/*
 * Builds the software-list page with its three fixed 260-byte text buffers zeroed, so each reads
 * as an empty C string until filled.
 */
#include "csoftlist.h"

#include <cstring>

CSoftList::CSoftList(QWidget* parent)
    : QWidget(parent)
{
    std::memset(serialNo, 0, sizeof serialNo);
    std::memset(token, 0, sizeof token);
    std::memset(cc, 0, sizeof cc);
}

CSoftList::~CSoftList() = default;

QString CSoftList::diagSoftLangName() const
{
    return QStringLiteral("English");
}

void CSoftList::queryPublic()
{
}

void CSoftList::queryDiag()
{
}

void CSoftList::mergeLists()
{
}

void CSoftList::refreshDiag()
{
}
