/*
 * Implements the language choice dialog. A name picked in the combo box is turned into a numeric
 * id, written under two keys of the program's ini file, and then read back from the file. The
 * success message appears only when both keys read back equal; the dialog then closes either way.
 */
#include "clanguagetype.h"
#include "ui_clanguagetype.h"

#include "programconfig.h"
#include "tavrotr.h"

#include <QHash>
#include <QMessageBox>
#include <QSettings>

CLanguageType::CLanguageType(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::LanguageTypeDialog)
{
    ui->setupUi(this);
    // The dialog cannot be resized.
    setFixedSize(412, 167);
    connect(ui->pushButton_ok, &QAbstractButton::clicked, this, &CLanguageType::onOk);
    connect(ui->pushButton_cancel, &QAbstractButton::clicked, this, &CLanguageType::onCancel);
    initTexts();
}

CLanguageType::~CLanguageType()
{
    delete ui;
}

void CLanguageType::initTexts()
{
    setWindowTitle(tavroupdate::tr("提示"));
    ui->label_languageType->setText(tavroupdate::tr("语言类型"));
    ui->pushButton_ok->setText(tavroupdate::tr("确定"));
    ui->pushButton_cancel->setText(tavroupdate::tr("取消"));
}

int CLanguageType::languageIdOfName(const QString& name)
{
    static const QHash<QString, int> ids = {
        { QStringLiteral("Chinese(Simplified)"), 1002 }, { QStringLiteral("Chinese(Tradional)"), 1003 },
        { QStringLiteral("English"), 1001 },             { QStringLiteral("German"), 4 },
        { QStringLiteral("Japanese"), 5 },               { QStringLiteral("Italian"), 6 },
        { QStringLiteral("Russian"), 7 },                { QStringLiteral("French"), 8 },
        { QStringLiteral("Spanish"), 9 },                { QStringLiteral("Portuguese"), 10 },
        { QStringLiteral("Polish"), 11 },                { QStringLiteral("Turkish"), 12 },
        { QStringLiteral("Dutch"), 13 },                 { QStringLiteral("Greek"), 14 },
        { QStringLiteral("Hungarian"), 15 },             { QStringLiteral("Arabic"), 16 },
        { QStringLiteral("Serbian"), 17 },
    };
    // Any name not in the table, including an empty combo box, gets 1001, the same id as
    // "English".
    return ids.value(name, 1001);
}

void CLanguageType::onOk()
{
    const QString v = QString::number(languageIdOfName(ui->comboBox->currentText()));
    {
        // The writer lives in its own block so it is destroyed, and its values are written to the
        // file, before the check below opens the file again.
        QSettings ini(programConfigFile(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("/language/diagSoftLangid"), v);
        ini.setValue(QStringLiteral("/language/langid"), v);
    }
    // Read back from the file itself, so a write that did not land is not confirmed.
    QSettings check(programConfigFile(), QSettings::IniFormat);
    const bool confirmed = check.value(QStringLiteral("/language/diagSoftLangid")).toString() == v
                           && check.value(QStringLiteral("/language/langid")).toString() == v;
    if (confirmed)
        QMessageBox::information(this, tavroupdate::tr("提示"), tavroupdate::tr("诊断程序语言切换成功！"));
    // The dialog closes whether or not the write was confirmed; a failed write shows no message.
    onCancel();
}

void CLanguageType::onCancel()
{
    close();
}
