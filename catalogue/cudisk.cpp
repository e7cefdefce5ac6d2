/*
 * Runs the generated drive-picker form: OK accepts the dialog, and the combo box holds both the
 * offered drives and the current choice.
 */
#include "cudisk.h"

#include "ui_cudisk.h"

CUDisk::CUDisk(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::UDiskDialog)
{
    ui->setupUi(this);
    connect(ui->pushButton_ok, &QPushButton::clicked, this, &QDialog::accept);
}

CUDisk::~CUDisk()
{
    delete ui;
}

void CUDisk::setDrives(const QStringList& drives)
{
    ui->comboBox_UDisk->clear();
    ui->comboBox_UDisk->insertItems(0, drives);
}

QString CUDisk::currentDrive() const
{
    return ui->comboBox_UDisk->currentText();
}
