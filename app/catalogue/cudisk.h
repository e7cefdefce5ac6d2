#ifndef CUDISK_H
#define CUDISK_H

#include <QDialog>
#include <QStringList>

namespace Ui {
class UDiskDialog;
}

// The small modal dialog in which the user picks one of several USB disks.
// Created without a parent window, only when the USB-disk finder asks.
class CUDisk : public QDialog
{
    Q_OBJECT
public:
    explicit CUDisk(QWidget* parent = nullptr);
    ~CUDisk() override;

    // Fills the drive box in list order; the first drive becomes current.
    void setDrives(const QStringList& drives);
    QString currentDrive() const;

    // The finder's chooser: a message, then this dialog; however the dialog
    // is closed, the shown drive is taken.
    static QString askUser(const QStringList& drives);
    // Makes the process-wide finder ask through askUser (idempotent).
    static void installChooser();

private:
    Ui::UDiskDialog* ui;
};

#endif
