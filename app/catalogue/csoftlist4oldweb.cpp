#include "csoftlist4oldweb.h"

CSoftList4oldweb::CSoftList4oldweb(QWidget* parent)
    : QWidget(parent)
{
}

CSoftList4oldweb::~CSoftList4oldweb() = default;

QString CSoftList4oldweb::diagSoftLangName() const
{
    return QStringLiteral("English");
}

void CSoftList4oldweb::loadOldWebPublicList()
{
}

void CSoftList4oldweb::loadOldWebDiagList()
{
}

void CSoftList4oldweb::mergeOldWebLists()
{
}

void CSoftList4oldweb::refreshList()
{
}
