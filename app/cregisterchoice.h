#ifndef CREGISTERCHOICE_H
#define CREGISTERCHOICE_H

#include <QDialog>

namespace Ui {
class RegisterChoiceDialog;
}

// Asks which kind of product a new account is for before the sign-up.
// registersignals(1) for "Other Products", 0 for the others.
class CRegisterChoice : public QDialog
{
    Q_OBJECT
public:
    explicit CRegisterChoice(QWidget* parent);
    ~CRegisterChoice() override;

signals:
    void registersignals(int type);

public slots:
    void onButtonOk();
    void onButtonCancel();

private:
    Ui::RegisterChoiceDialog* ui;
};

#endif
