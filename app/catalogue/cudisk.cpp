/*
 * Provides the USB-disk pick dialog and hooks it into the process-wide disk finder. installChooser
 * hands askUser to the finder; askUser shows a notice, runs the modal dialog over the given drive
 * names and returns the combo box's text.
 */
#include "cudisk.h"

#include "ui_cudisk.h"

#include "cudisksearch.h"
#include "tavrotr.h"

#include <QMessageBox>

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

QString CUDisk::askUser(const QStringList& drives)
{
    QMessageBox::information(nullptr, tavroupdate::tr("提示"),
                             tavroupdate::tr("现在发现系统里有多个u盘,请选择一个作为程序的安装目录,"
                                             "如果您不知道选择哪个u盘,您可以将其它不相关的u盘暂时拔掉即可"),
                             QMessageBox::Ok, QMessageBox::NoButton);
    CUDisk dialog;
    dialog.setModal(true);
    dialog.setDrives(drives);
    dialog.exec();
    // The exec result is not looked at, so Ok and closing the window both return the drive shown;
    // an empty list gives an empty string.
    return dialog.currentDrive();
}

void CUDisk::installChooser()
{
    theUDiskSearch.setChooser(&CUDisk::askUser);
}
