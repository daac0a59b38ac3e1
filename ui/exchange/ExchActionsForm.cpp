/*
 * Builds the exchange-actions dialog around a TExchActionsState. DefaultsOf reads the PARAMS
 * record and the folder contents, and InitialActionsState turns them into box states. Each user
 * click copies the four boxes into the state, lets ApplyDependentRule adjust it, and repaints the
 * boxes and OK from it. ActionSet converts the final state into the caller's action set.
 */
#include "ui/exchange/ExchActionsForm.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "exchange/Exchange.h"
#include "store/DModule.h"
#include "ui/common/Guard.h"

namespace {

QCheckBox* MakeBox(QWidget* parent, const char* name, const QString& text) {
    auto* box = new QCheckBox(text, parent);
    // The object name equals the member name, so findChild can locate each box.
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

void Show(QCheckBox* box, const TActionBox& state) {
    box->setEnabled(state.enabled);
    box->setChecked(state.checked);
}

}  // namespace

TExchActionsDefaults TExchActionsForm::DefaultsOf(TDM& dm) {
    TDbfDataSet& p = dm.hdsParams;
    TExchActionsDefaults d;
    // The open order counts only once it holds a quantity: the empty new
    // order made at start is nothing to send.
    d.ordersPresent = HasOrdersToSend(dm);
    d.outFilesPresent = HasOutFiles(dm.DataFolder());
    d.defPrice = p.FieldByName("DEF_PRICE").AsBoolean();
    d.defInfo = p.FieldByName("DEF_INFO").AsBoolean();
    d.defOrders = p.FieldByName("DEF_ORDERS").AsBoolean();
    d.defNoPrc = p.FieldByName("DEF_NO_PRC").AsBoolean();
    d.getInfo = p.FieldByName("GET_INFO").AsBoolean();
    return d;
}

TExchActionsForm::TExchActionsForm(const TExchActionsDefaults& defaults, QWidget* parent)
    : QDialog(parent), state_(InitialActionsState(defaults)), getInfo_(defaults.getInfo) {
    setObjectName(QStringLiteral("ExchActionsForm"));
    setWindowTitle(QStringLiteral("Действия при обмене данными"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    cbGetPrice = MakeBox(this, "cbGetPrice", QStringLiteral("Получить прайс-лист"));
    cbGetInfo = MakeBox(this, "cbGetInfo", QStringLiteral("Получить описания и изображения"));
    cbSendOrders = MakeBox(this, "cbSendOrders", QStringLiteral("Отправить заказы"));
    cbFileExchange = MakeBox(this, "cbFileExchange", QStringLiteral("Отправить файлы"));
    btnOk = new QPushButton(QStringLiteral("ОК"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    // OK is the default button, so Enter accepts whenever OK is enabled.
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto* layout = new QVBoxLayout(this);
    // All four boxes are connected in this one loop, so each click, on any box, runs
    // CheckBoxClick.
    for (QCheckBox* box : {cbGetPrice, cbGetInfo, cbSendOrders, cbFileExchange}) {
        if (box == cbGetInfo) {
            // The descriptions go with the price lists: under them, indented.
            auto* row = new QHBoxLayout;
            row->addSpacing(20);
            row->addWidget(box);
            layout->addLayout(row);
        } else {
            layout->addWidget(box);
        }
        // clicked, not toggled: the rule runs after the user's clicks only.
        connect(box, &QCheckBox::clicked, this, [this] { RunGuarded([this] { CheckBoxClick(); }); });
    }
    layout->addSpacing(8);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    ShowState();
    // The natural size, but at least 300 pixels wide, and not resizable.
    setFixedSize(sizeHint().expandedTo(QSize(300, 0)));
}

void TExchActionsForm::CheckBoxClick() {
    // The state is refreshed from every box, not only the clicked one, so the rule sees the whole
    // current choice.
    state_.getPrice.checked = cbGetPrice->isChecked();
    state_.getInfo.checked = cbGetInfo->isChecked();
    state_.sendOrders.checked = cbSendOrders->isChecked();
    state_.fileExchange.checked = cbFileExchange->isChecked();
    ApplyDependentRule(state_, getInfo_);
    // Pushes back the enabled and checked flags the rule may have changed, and OK's enabled flag.
    ShowState();
}

void TExchActionsForm::ShowState() {
    Show(cbGetPrice, state_.getPrice);
    Show(cbGetInfo, state_.getInfo);
    Show(cbSendOrders, state_.sendOrders);
    Show(cbFileExchange, state_.fileExchange);
    btnOk->setEnabled(state_.okEnabled);
}

int TExchActionsForm::ActionSet() const {
    return ActionSetOf(state_);
}
