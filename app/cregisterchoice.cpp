/*
 * Asks which product type a new account is for and reports the choice as a 0 or 1 signal before
 * closing. The constructor fixes the dialog's size and translates its texts. OK maps the combo
 * box's current name through productTypeFromName, emits registersignals and then closes. Cancel
 * only closes, with no signal.
 */
#include "cregisterchoice.h"
#include "ui_cregisterchoice.h"

#include "accountservice.h"
#include "tavrotr.h"

CRegisterChoice::CRegisterChoice(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::RegisterChoiceDialog)
{
    ui->setupUi(this);
    // Pins the dialog at the size the generated layout gave it, so it cannot be resized.
    setFixedSize(geometry().size());
    connect(ui->pushButton_ok, &QAbstractButton::clicked, this, &CRegisterChoice::onButtonOk);
    connect(ui->pushButton_cancel, &QAbstractButton::clicked, this, &CRegisterChoice::onButtonCancel);
    setWindowTitle(tavroupdate::tr("提示"));
    ui->label_productType->setText(tavroupdate::tr("产品类型   "));
    ui->pushButton_ok->setText(tavroupdate::tr("确定"));
    ui->pushButton_cancel->setText(tavroupdate::tr("取消"));
}

CRegisterChoice::~CRegisterChoice()
{
    disconnect(ui->pushButton_ok, nullptr, this, nullptr);
    disconnect(ui->pushButton_cancel, nullptr, this, nullptr);
    delete ui;
}

void CRegisterChoice::onButtonOk()
{
    // Only tested here: the process-wide product type stays as it is.
    const int type = productTypeFromName(ui->comboBox_product->currentText());
    // Only a type of 5 gives 1 and any other value gives 0; the signal fires before close(), while
    // the dialog is still open.
    emit registersignals(type == 5 ? 1 : 0);
    close();
}

void CRegisterChoice::onButtonCancel()
{
    close();
}
