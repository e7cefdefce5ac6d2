/*
 * Private part of the content panel: the configured title height, the frame image rebuilt on each
 * resize, and the title text.
 */
#ifndef QRXSETTINGCONTENT_P_H
#define QRXSETTINGCONTENT_P_H

#include "qrxsettingcontent.h"

#include <QImage>
#include <QString>

class RXWIDGETS_TEST_EXPORT QRXSettingContentPrivate : public QRXBaseObjectPrivate
{
    QRX_DECLARE_PUBLIC(QRXSettingContent)
public:
    QRXSettingContentPrivate();
    ~QRXSettingContentPrivate() override;

    void init();

    int titleHeight;
    QImage background;
    QString title;
};

#endif
