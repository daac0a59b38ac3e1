// The handlers of the main window's actions.
#include <QAction>
#include <QComboBox>
#include <QLineEdit>

#include "common/MessageBox.h"
#include "store/BoxRule.h"
#include "store/DModule.h"
#include "ui/common/Guard.h"
#include "ui/config/ConfigDialogs.h"
#include "ui/export/ExportTable.h"
#include "ui/grid/SearchDBGrid.h"
#include "ui/main/ActionPictures.h"
#include "ui/main/ActionTable.h"
#include "ui/main/ExchangeCommand.h"
#include "ui/main/FilterBar.h"
#include "ui/main/MainForm.h"
#include "ui/orders/OrderDialogs.h"
#include "ui/quickorder/QuickOrderCommand.h"
#include "ui/report/PrintReport.h"
#include "ui/viewers/AboutForm.h"
#include "ui/viewers/HelpForm.h"

namespace {

// PARAMS.GET_INFO and PARAMS.DEF_INFO both set: receiving also brings the
// descriptions and pictures.
int ReceiveActions(TDM& dm) {
    const bool info = dm.hdsParams.FieldByName("GET_INFO").AsBoolean() &&
                      dm.hdsParams.FieldByName("DEF_INFO").AsBoolean();
    // Both flags set gives 1 | 2 = 3; either flag clear gives 1.
    return ExchangeActions::PriceLists | (info ? ExchangeActions::Descriptions : 0);
}

}  // namespace

// Creates one QAction per table row, parented to and added to the window, and files it in actions_
// under its table name for Action() lookups.
void TMainForm::CreateActions() {
    for (const TActionSpec& spec : MainActionTable()) {
        auto* action = new QAction(QString::fromUtf8(spec.caption.data(), spec.caption.size()), this);
        action->setObjectName(QString::fromLatin1(spec.name.data(), spec.name.size()));
        if (!spec.hint.empty()) {
            const QString hint = QString::fromUtf8(spec.hint.data(), spec.hint.size());
            action->setToolTip(hint);
            action->setStatusTip(hint);
        }
        if (!spec.shortcut.empty())
            action->setShortcut(QKeySequence(QString::fromLatin1(spec.shortcut.data(), spec.shortcut.size())));
        // WindowShortcut makes the keys work while any widget of this window has focus, not only
        // the action's own widget.
        action->setShortcutContext(Qt::WindowShortcut);
        // The category and the picture index are kept as dynamic properties; a picture of -1 is
        // still stored but sets no icon.
        action->setProperty("category", QString::fromLatin1(spec.category.data(), spec.category.size()));
        action->setProperty("picture", spec.picture);
        if (spec.picture >= 0) action->setIcon(ActionPicture(spec.picture));
        addAction(action);
        actions_.emplace(std::string(spec.name), action);
    }
}

// Runs after CreateActions, because each handler is found by its table name through Action().
void TMainForm::ConnectActions() {
    const auto on = [this](std::string_view name, auto handler) {
        // Every trigger goes through Run, which runs the handler guarded and then updates the
        // actions' enabled state.
        connect(Action(name), &QAction::triggered, this, [this, handler] { Run(handler); });
    };
    // An order about to go keeps the box rule on every row: one that breaks
    // it stays open on that row instead of being refused when it is sent.
    on("actStartExchange", [this] {
        if (CheckOrderBoxes(dm_)) RunChosenExchange(dm_, this);
    });
    on("actReceive", [this] { RunExchangeCommand(dm_, ReceiveActions(dm_), this); });
    on("actSend", [this] {
        if (!CheckOrderBoxes(dm_)) return;
        // Orders are bit 4 and user files bit 16, so having both gives 20; having neither leaves
        // 0, and only the message appears.
        int actions = 0;
        if (dm_.HasOrders()) actions |= ExchangeActions::Orders;
        if (dm_.HasUserFiles()) actions |= ExchangeActions::UserFiles;
        if (actions == 0)
            ShowMessageBox("Нет данных для отправки.", "Отправка данных", MsgBox::IconInformation);
        else
            RunExchangeCommand(dm_, actions, this);
    });
    on("actNewOrder", [this] { dm_.NewOrder(false); });
    on("actOpenOrder", [this] {
        // An empty number means no order was chosen, and nothing is opened.
        const std::string number = ChooseOrder(dm_, this);
        if (!number.empty()) dm_.OpenOrder(number, 0);
    });
    on("actComments", [this] { EditOrderComments(dm_, this); });
    on("actQuickOrder", [this] { PasteQuickOrder(dm_, this); });
    on("actCloseOrder", [this] { dm_.CloseCurrentOrder(true); });
    on("actPrintOrder", [this] { PrintOrder(this, dm_); });
    on("actPrintPriceList", [this] { PrintPriceList(this, dm_); });
    on("actPrintMessage", [this] { ::PrintMessage(this, dm_); });
    // Both exports read the order table through the grid's columns; the last argument, "ORDER" or
    // empty, is passed to ExportTable as it stands.
    on("actExportOrder", [this] { ExportTable(this, &dm_.hdsOrder, ExportColumns(), "ORDER"); });
    on("actExportPrice", [this] { ExportTable(this, &dm_.hdsOrder, ExportColumns(), ""); });
    // Filter numbers 0 to 3 are the built-in entries of the filter list; only the name and code
    // filters put the focus into the mask.
    on("actFilterAll", [this] { SetFilterFromAction(0, false); });
    on("actFilterOrder", [this] { SetFilterFromAction(1, false); });
    on("actFilterName", [this] { SetFilterFromAction(2, true); });
    on("actFilterID", [this] { SetFilterFromAction(3, true); });
    on("actSelectClient", [this] {
        filterBar_->cbClients->setFocus();
        filterBar_->cbClients->showPopup();
    });
    on("actArchive", [this] { ShowArchive(dm_, this, PlacementFile()); });
    // actConfig fires actClientConfig, so both end in the same handler, and the inner trigger is
    // itself wrapped in Run.
    on("actConfig", [this] { Action("actClientConfig")->trigger(); });
    on("actClientConfig", [this] { EditClient(dm_, this); });
    on("actGlobalConfig", [this] { GlobalConfig(); });
    on("actPackTables", [this] { dm_.PackTables(); });
    on("actHelpContent", [this] { ShowHelp(this); });
    on("actHelpAbout", [this] { ShowAbout(this, dm_); });
    on("actExit", [this] { close(); });
}

void TMainForm::SetFilterFromAction(int number, bool focusMask) {
    // The mask edit's current text goes with every filter number, and the mask is left as typed.
    dm_.SetFilter(number, filterBar_->edtFilterMask->text().toStdString());
    // The list shows the filter in force also when it is one of the program's own.
    if (number < filterBar_->cbFilter->count()) filterBar_->cbFilter->setCurrentIndex(number);
    if (focusMask)
        filterBar_->edtFilterMask->setFocus();
    else
        gridWidget_->setFocus();
}

void TMainForm::GlobalConfig() {
    // The default button is No (DefButton2), so Enter declines; any answer but Yes returns without
    // opening the dialog.
    if (ShowMessageBox("Вы действительно хотите изменить глобальные настройки программы ?\r"
                       "Это может привести к ее неработоспособности.",
                       MsgBox::IconQuestion | MsgBox::YesNo | MsgBox::DefButton2) != MsgBox::IdYes)
        return;
    ShowConfigDialog(dm_, options_.dialUp, TConfigPage::Clients, this);
}

// The grid's columns as an export sees them, hidden ones too.
std::vector<TExportColumn> TMainForm::ExportColumns() const {
    // Walks grid_->Columns() in order and takes each column's field name, title and width.
    std::vector<TExportColumn> columns;
    for (const TGridColumn& column : grid_->Columns())
        columns.push_back({column.fieldName, column.title.toStdString(), column.width});
    return columns;
}
