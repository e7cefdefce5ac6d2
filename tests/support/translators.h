#ifndef TRANSLATORS_H
#define TRANSLATORS_H

#include "qrxconfig.h"

#include <QCoreApplication>
#include <QTranslator>

// Removes and deletes every translator the library installed, so the next
// test starts in the untranslated texts. Inline: QRXConfig is exported only
// to tests built against the library's internals, and only they include it.
inline void unloadTranslators()
{
    QList<QTranslator*>& list = QRXConfig::Instance()->GetTranslatorList();
    for (QTranslator* translator : qAsConst(list)) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
    list.clear();
}

#endif
