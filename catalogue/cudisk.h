#ifndef CUDISK_H
#define CUDISK_H

#include <QDialog>
#include <QStringList>

namespace Ui {
class UDiskDialog;
}

// The small modal dialog in which the user picks one of several USB disks.
// Created without a parent window by the USB-disk finder only.
class CUDisk : public QDialog
{
    Q_OBJECT
public:
    explicit CUDisk(QWidget* parent = nullptr);
    ~CUDisk() override;

    // Fills the drive box in list order; the first drive becomes current.
    void setDrives(const QStringList& drives);
    QString currentDrive() const;

private:
    Ui::UDiskDialog* ui;
};

#endif
