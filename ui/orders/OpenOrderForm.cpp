/*
 * Lists the unsent orders of the data module's orders folder and shows the ordered lines of the
 * selected one, for choosing, copying or deleting an order. Two TOrderView objects split the work:
 * walker_ opens each order in turn while FillList builds the rows and their totals, and lines_
 * keeps the selected order open as the grid's source. Every selection change goes through
 * SelectionChanged, which sets the buttons and reopens lines_. Copy and delete close lines_ before
 * the data module works on the files, and a copy refills the whole list afterwards.
 */
#include "ui/orders/OpenOrderForm.h"

#include <algorithm>

#include <QDateTime>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "common/MessageBox.h"
#include "engine/base/Exception.h"
#include "engine/text/TextCase.h"
#include "store/DModule.h"
#include "store/OrderFiles.h"
#include "ui/common/DesignSize.h"
#include "ui/common/Guard.h"
#include "ui/common/NumberText.h"
#include "ui/grid/SearchDBGrid.h"
#include "ui/orders/OrderDialogs.h"
#include "ui/orders/OrderView.h"

namespace fs = std::filesystem;

namespace {

QString Text(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

TOpenOrderForm::TOpenOrderForm(TDM& dm, TOpenOrderMode mode, QWidget* parent)
    : QDialog(parent),
      dm_(dm),
      mode_(mode),
      lines_(std::make_unique<TOrderView>(dm)),
      walker_(std::make_unique<TOrderView>(dm)) {
    // Runs before FillList, so the list is built from the folder as it stands after the tidying.
    dm_.CheckOrders();

    setObjectName(QStringLiteral("OpenOrderForm"));
    setWindowTitle(mode == TOpenOrderMode::Send ? QStringLiteral("Отправка заказов")
                                                : QStringLiteral("Открытие заказа"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    // Its lists' columns were laid out for the design font; the size grows
    // with today's wider one, as the main window's does.
    setFixedSize(DesignSize(*this, QSize(737, 505)));

    Label1 = new QLabel(QStringLiteral("Неотправленные заказы"), this);
    ListView = new QTreeWidget(this);
    ListView->setObjectName(QStringLiteral("ListView"));
    ListView->setRootIsDecorated(false);
    ListView->setUniformRowHeights(true);
    ListView->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView->setAllColumnsShowFocus(true);
    ListView->header()->setSectionsClickable(false);
    ListView->header()->setSectionsMovable(false);
    ListView->setHeaderLabels({QStringLiteral("№"), QStringLiteral("Дата"), QStringLiteral("Клиент"),
                               QStringLiteral("Прайс-лист"), QStringLiteral("Сумма"),
                               QStringLiteral("Позиций")});
    // Least widths in the order of the col* enum; FillList applies the same table again after
    // sizing the columns to their contents.
    const int widths[] = {100, 100, 200, 150, 90, 60};
    for (int column = 0; column < 6; ++column) ListView->setColumnWidth(column, widths[column]);
    ListView->headerItem()->setTextAlignment(colSum, Qt::AlignRight | Qt::AlignVCenter);
    ListView->headerItem()->setTextAlignment(colPositions, Qt::AlignRight | Qt::AlignVCenter);
    // Lets Insert and Delete pressed on the list reach copy and delete (see eventFilter).
    ListView->installEventFilter(this);
    Label1->setBuddy(ListView);

    Label2 = new QLabel(QStringLiteral("Позиции заказа"), this);
    dbgOrder = new TSearchDBGrid(this);
    dbgOrder->setObjectName(QStringLiteral("dbgOrder"));
    dbgOrder->SetRowSelect(true);
    dbgOrder->SetAlwaysShowSelection(true);
    dbgOrder->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgOrder->SetColumns({TGridColumn("NAME", QStringLiteral("Наименование"), 347),
                          TGridColumn("COUNTRY", QStringLiteral("Страна"), 211),
                          TGridColumn("ORDER", QStringLiteral("Заказ"), 60),
                          TGridColumn("PRICE_FOR", QStringLiteral("Цена"))});
    // Only lines_ is bound to the grid; walker_ is not bound to any control here, so opening
    // orders during the fill leaves the grid alone.
    dbgOrder->SetDataSource(&lines_->source);

    btnOk = new QPushButton(QStringLiteral("ОК"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCopy = new QPushButton(QStringLiteral("Копировать"), this);
    btnCopy->setObjectName(QStringLiteral("btnCopy"));
    btnCopy->setAutoDefault(false);
    // The button is only hidden in send mode; UpdateButtons still enables it, so btnCopyClick and
    // the Insert key check mode_ themselves.
    btnCopy->setVisible(mode == TOpenOrderMode::Open);
    btnDelete = new QPushButton(QStringLiteral("Удалить"), this);
    btnDelete->setObjectName(QStringLiteral("btnDelete"));
    btnDelete->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(ListView, 1);
    layout->addWidget(Label2);
    layout->addWidget(dbgOrder, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    buttons->addStretch();
    buttons->addWidget(btnCopy);
    buttons->addWidget(btnDelete);
    layout->addLayout(buttons);

    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnCopy, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnCopyClick(); }); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnDeleteClick(); }); });
    connect(ListView, &QTreeWidget::itemSelectionChanged, this,
            [this] { RunGuarded([this] { SelectionChanged(); }); });
    // Accepts only on a selected item, the row that SelectedOrder will then return.
    connect(ListView, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (item && item->isSelected()) accept();
    });

    FillList();
    UpdateButtons();
}

TOpenOrderForm::~TOpenOrderForm() {
    // The grid is detached before the views close, so it does not read from a data set that is
    // being shut.
    dbgOrder->SetDataSource(nullptr);
    lines_->Close();
    walker_->Close();
}

void TOpenOrderForm::FillList() {
    // Blocking signals during the fill keeps clearing and adding items from calling
    // SelectionChanged for each row; TRestore puts painting and the earlier blocking state back
    // even if a call in the loop raises.
    const bool blocked = ListView->blockSignals(true);
    ListView->setUpdatesEnabled(false);
    struct TRestore {
        QTreeWidget* list;
        bool blocked;
        ~TRestore() {
            list->setUpdatesEnabled(true);
            list->blockSignals(blocked);
        }
    } restore{ListView, blocked};

    lines_->Close();
    ListView->clear();
    const fs::path folder = dm_.DataFile("orders");
    QTreeWidgetItem* remembered = nullptr;
    // For each listed order: the date comes from the .dbf file's modification time, the client
    // from the order's settings through walker_, and the sum and line count from opening the
    // order.
    for (const std::string& number : OrderFiles::List(folder)) {
        auto* item = new QTreeWidgetItem(ListView);
        item->setText(colNumber, Text(number));
        const QFileInfo file(QString::fromStdString(OrderFiles::PartOf(folder, number, ".dbf").string()));
        item->setText(colDate, file.lastModified().toString(QStringLiteral("dd.MM.yyyy hh:mm")));
        const TOrderClient client = walker_->ClientOf(number);
        item->setText(colClient, Text(client.name));
        // Kept so that btnCopyClick can preselect the order's own client; it is 0 when the client
        // was not found.
        item->setData(colNumber, Qt::UserRole, client.id);
        item->setText(colPriceList, Text(dm_.OrderPriceComm(number)));
        // The zero defaults stay when opening fails, so a damaged order still gets a row, showing
        // sum 0 and 0 positions.
        TOrderView::TTotals totals;
        try {
            walker_->Open(number);
            totals = walker_->Totals();
        } catch (const Exception&) {
            // An order that does not open lists without a sum.
        }
        // Closed after every order, failed or not, so that no order file stays open while the next
        // one is read.
        walker_->Close();
        item->setText(colSum, NumberText(totals.sum, 2));
        item->setText(colPositions, QString::number(totals.positions));
        item->setTextAlignment(colSum, Qt::AlignRight | Qt::AlignVCenter);
        item->setTextAlignment(colPositions, Qt::AlignRight | Qt::AlignVCenter);
        // The data module's current order is reselected after a refill; only the first row
        // matching it without regard to case counts.
        if (!remembered && SameText(number, dm_.CurrentOrder())) remembered = item;
    }
    // The widths given are the least; a wider screen font widens a column
    // to its texts.
    const int widths[] = {100, 100, 200, 150, 90, 60};
    for (int column = 0; column < 6; ++column) {
        ListView->resizeColumnToContents(column);
        ListView->setColumnWidth(column, std::max(widths[column], ListView->columnWidth(column)));
    }
    // What the list cannot show comes off the client and price-list columns.
    // (The dialog's size is fixed; the list spans it inside the margins.)
    const QMargins margins = layout()->contentsMargins();
    // excess is how far the columns overrun the room inside the dialog. For example, width 737,
    // margins 11 and 11 and a frame of 1 on each side leave 713, so columns summing to 760 give an
    // excess of 47.
    int excess = -(width() - margins.left() - margins.right() - 2 * ListView->frameWidth());
    for (int column = 0; column < 6; ++column) excess += ListView->columnWidth(column);
    for (int column : {colClient, colPriceList}) {
        // Each column gives up no more than keeps it at 100 and no more than is left to cut. In
        // the example the client column at 200 loses 47 and the price-list column loses nothing; a
        // negative excess cuts nothing.
        const int cut = std::clamp(excess, 0, ListView->columnWidth(column) - 100);
        ListView->setColumnWidth(column, ListView->columnWidth(column) - cut);
        excess -= cut;
    }
    // The remembered current order wins, otherwise the first row; with an empty list nothing is
    // selected.
    QTreeWidgetItem* chosen =
        remembered ? remembered : ListView->topLevelItemCount() > 0 ? ListView->topLevelItem(0) : nullptr;
    ListView->blockSignals(blocked);
    if (chosen) {
        ListView->setCurrentItem(chosen);
        chosen->setSelected(true);
        ListView->scrollToItem(chosen);
    }
    // The explicit call also covers the empty list, where no selection signal comes to clear the
    // grid and disable the buttons.
    SelectionChanged();
}

std::string TOpenOrderForm::SelectedOrder() const {
    const QList<QTreeWidgetItem*> selected = ListView->selectedItems();
    return selected.isEmpty() ? std::string() : selected.front()->text(colNumber).toStdString();
}

void TOpenOrderForm::SelectionChanged() {
    UpdateButtons();
    // Closed before the selection is read, so that with nothing selected the grid shows no lines.
    lines_->Close();
    const std::string number = SelectedOrder();
    if (!number.empty()) lines_->Open(number);
}

void TOpenOrderForm::UpdateButtons() {
    const bool selected = !ListView->selectedItems().isEmpty();
    btnOk->setEnabled(selected);
    btnCopy->setEnabled(selected);
    btnDelete->setEnabled(selected);
}

void TOpenOrderForm::btnCopyClick() {
    const QList<QTreeWidgetItem*> selected = ListView->selectedItems();
    if (selected.isEmpty() || mode_ != TOpenOrderMode::Open) return;
    const std::string number = selected.front()->text(colNumber).toStdString();
    // Starts as the order's own client, which SelectClient preselects, and is overwritten with the
    // client chosen.
    int client = selected.front()->data(colNumber, Qt::UserRole).toInt();
    // The list is filled again whether or not the copy was made.
    struct TRefill {
        // The refill runs in the guard's destructor, so it also happens when TransferOrder raises;
        // RunGuarded keeps the destructor itself from throwing.
        TOpenOrderForm& form;
        ~TRefill() {
            RunGuarded([this] { form.FillList(); });
        }
    } refill{*this};
    if (SelectClient(dm_, this, client)) {
        // lines_ may be showing this very order, so it is closed before TransferOrder works on its
        // files.
        lines_->Close();
        dm_.TransferOrder(number, client, true, true);
    }
}

void TOpenOrderForm::btnDeleteClick() {
    const QList<QTreeWidgetItem*> selected = ListView->selectedItems();
    if (selected.isEmpty()) return;
    QTreeWidgetItem* item = selected.front();
    if (ShowMessageBox("Удалить заказ ?", MsgBox::IconWarning | MsgBox::OkCancel) != MsgBox::IdOk)
        return;
    lines_->Close();
    // Only this row is removed after the drop; the list is not refilled, so the other rows keep
    // their totals without reopening every order.
    dm_.DropOrder(item->text(colNumber).toStdString());
    // The index is taken before the deletion; the row that follows takes its place, or the
    // previous one when the last row went. With rows 0 to 4, deleting row 4 selects the new row 3.
    const int row = ListView->indexOfTopLevelItem(item);
    delete item;
    const int count = ListView->topLevelItemCount();
    if (count > 0) {
        QTreeWidgetItem* next = ListView->topLevelItem(std::min(row, count - 1));
        ListView->setCurrentItem(next);
        next->setSelected(true);
    }
    SelectionChanged();
}

bool TOpenOrderForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ListView && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Only keys without modifiers and with a row selected are taken; everything else reaches
        // the list as usual.
        if (key->modifiers() == Qt::NoModifier && !ListView->selectedItems().isEmpty()) {
            if (key->key() == Qt::Key_Insert && mode_ == TOpenOrderMode::Open) {
                RunGuarded([this] { btnCopyClick(); });
                return true;
            }
            if (key->key() == Qt::Key_Delete) {
                RunGuarded([this] { btnDeleteClick(); });
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}
