#pragma once
// TSelectClientForm: "Выберите владельца нового заказа", the client a copied
// order goes to. Clients are listed by name; the one preselected is chosen
// when it is there, the first otherwise. With no client nothing is asked and
// nothing chosen; with exactly one it is chosen without asking (SelectClient
// in OrderDialogs.h).

#include <QDialog>
#include <cstdint>

class QComboBox;
class QLabel;
class QPushButton;
class TDM;

class TSelectClientForm : public QDialog {
    Q_OBJECT

public:
    TSelectClientForm(TDM& dm, int32_t preselected, QWidget* parent = nullptr);

    // The number of clients listed and the ID of the one chosen (0: none).
    int Count() const;
    int32_t ChosenId() const;

    QLabel* Label1;
    QComboBox* cbClients;
    QPushButton* btnOk;
    QPushButton* btnCancel;
};
