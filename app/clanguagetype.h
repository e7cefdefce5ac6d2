#ifndef CLANGUAGETYPE_H
#define CLANGUAGETYPE_H

#include <QDialog>

namespace Ui {
class LanguageTypeDialog;
}

// Chooses the display language; written to /cfg/config.ini, used at the next start.
class CLanguageType : public QDialog
{
    Q_OBJECT
public:
    explicit CLanguageType(QWidget* parent);
    ~CLanguageType() override;

    void initTexts();
    static int languageIdOfName(const QString& name);

public slots:
    void onOk();
    void onCancel();

private:
    Ui::LanguageTypeDialog* ui;
};

#endif
