/*
 * Private half of the settings table: init does the set-up, and the filter refits the rows when
 * the style changes.
 */
#ifndef QRXTABLEVIEWFORSETTING_P_H
#define QRXTABLEVIEWFORSETTING_P_H

#include "qrxtableviewforsetting.h"

class RXWIDGETS_TEST_EXPORT QRXTableViewForSettingPrivate : public QRXBaseObjectPrivate
{
    QRX_DECLARE_PUBLIC(QRXTableViewForSetting)
public:
    QRXTableViewForSettingPrivate();
    ~QRXTableViewForSettingPrivate() override;

    void init();
    bool eventFilter(QObject* watched, QEvent* event) override;
};

#endif
