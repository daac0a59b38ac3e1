#pragma once
// TOpenOrderForm: the unsent orders of the orders folder with their date,
// client, price list, sum and number of lines, and the ordered lines of the
// selected one. In its open mode ("Открытие заказа") an order can be chosen,
// copied to another client ("Копировать", Insert) or deleted ("Удалить",
// Delete); in its sending mode ("Отправка заказов") it only confirms the
// sending, without the copy button. The order files and their rules are the
// data module's; the dialog shows and chooses.

#include <QDialog>
#include <memory>
#include <string>

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TDM;
class TOrderView;
class TSearchDBGrid;

enum class TOpenOrderMode { Open, Send };

class TOpenOrderForm : public QDialog {
    Q_OBJECT

public:
    // Tidies the orders folder first (empty and damaged orders go).
    TOpenOrderForm(TDM& dm, TOpenOrderMode mode, QWidget* parent = nullptr);
    ~TOpenOrderForm() override;

    // The selected order's number; empty when none is selected.
    std::string SelectedOrder() const;

    // The list columns.
    enum { colNumber, colDate, colClient, colPriceList, colSum, colPositions };

    QLabel* Label1;
    QTreeWidget* ListView;
    QLabel* Label2;
    TSearchDBGrid* dbgOrder;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    QPushButton* btnCopy;
    QPushButton* btnDelete;

    // The buttons' work, also reached by the keys of the list.
    void btnCopyClick();
    void btnDeleteClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillList();
    void SelectionChanged();
    void UpdateButtons();

    TDM& dm_;
    TOpenOrderMode mode_;
    // The order whose lines the grid shows, and the one the list is filled with.
    std::unique_ptr<TOrderView> lines_;
    std::unique_ptr<TOrderView> walker_;
};
