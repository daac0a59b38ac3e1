#pragma once
// TExchActionsForm: "Действия при обмене данными", the dialog in which the
// user picks what an exchange does. Its check boxes start from the PARAMS
// defaults and what the orders and out folders hold, and follow the
// dependent rule after every click (exchange/ExchActnsRules.h).

#include <QDialog>

#include "exchange/ExchActnsRules.h"

class QCheckBox;
class QPushButton;
class TDM;

class TExchActionsForm : public QDialog {
    Q_OBJECT

public:
    TExchActionsForm(const TExchActionsDefaults& defaults, QWidget* parent = nullptr);

    // The defaults of the data module's PARAMS record and data folder.
    static TExchActionsDefaults DefaultsOf(TDM& dm);

    // The action set of the checked boxes (1, 2, 4, 16).
    int ActionSet() const;

    QCheckBox* cbGetPrice;
    QCheckBox* cbGetInfo;
    QCheckBox* cbSendOrders;
    QCheckBox* cbFileExchange;
    QPushButton* btnOk;
    QPushButton* btnCancel;

private:
    void CheckBoxClick();
    void ShowState();

    TExchActionsState state_;
    bool getInfo_;
};
