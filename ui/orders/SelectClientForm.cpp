/*
 * Fills a combo box with the clients in name order from a temporary read-only client view, keeping
 * each client's ID as the item's data. The preselected ID decides which item is shown, otherwise
 * the first one is. Count and ChosenId let SelectClient decide whether to show the dialog at all
 * and which ID to take.
 */
#include "ui/orders/SelectClientForm.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "engine/text/DbfNumber.h"
#include "store/DModule.h"
#include "ui/orders/OrderView.h"

TSelectClientForm::TSelectClientForm(TDM& dm, int32_t preselected, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("SelectClientForm"));
    setWindowTitle(QStringLiteral("Выберите владельца нового заказа"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(297, 97);

    Label1 = new QLabel(QStringLiteral("Клиент"), this);
    Label1->setGeometry(8, 6, 281, 16);
    cbClients = new QComboBox(this);
    cbClients->setObjectName(QStringLiteral("cbClients"));
    cbClients->setGeometry(8, 24, 281, 26);
    Label1->setBuddy(cbClients);
    btnOk = new QPushButton(QStringLiteral("ОК"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnOk->setGeometry(130, 62, 76, 27);
    btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(213, 62, 76, 27);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // A view of its own, in name order, open only for the fill.
    TDbfDataSet clients;
    // The view lives only in the constructor and is closed once the combo box holds the names.
    OpenClientView(dm, clients, "NAME");
    int chosen = 0;
    for (clients.First(); !clients.Eof(); clients.Next()) {
        const int32_t id = clients.FieldByName("ID").AsInteger();
        const std::string name(TrimBlanks(clients.FieldByName("NAME").AsString()));
        // The index is taken before addItem, so it is the new item's position; if several rows
        // carry the ID, the last one wins.
        if (id == preselected) chosen = cbClients->count();
        cbClients->addItem(QString::fromStdString(name), id);
    }
    clients.Close();
    // With no clients no index is set, and ChosenId then returns 0.
    if (cbClients->count() > 0) cbClients->setCurrentIndex(chosen);
}

int TSelectClientForm::Count() const {
    return cbClients->count();
}

int32_t TSelectClientForm::ChosenId() const {
    // An index of -1 means nothing is listed; otherwise the ID stored with the item is returned.
    return cbClients->currentIndex() < 0 ? 0 : cbClients->currentData().toInt();
}
