// The start-up sequence the main window runs when it is first activated.
#include <QCoreApplication>

#include "common/DateTime.h"
#include "common/MessageBox.h"
#include "common/IniFile.h"
#include "store/DModule.h"
#include "store/StartUp.h"
#include "ui/grid/PlacementStorage.h"
#include "ui/main/ExchangeCommand.h"
#include "ui/main/MainForm.h"
#include "ui/main/PriceFreshness.h"
#include "ui/main/WindowPlacement.h"

namespace {

bool HasGetPriceSwitch(const QStringList& arguments) {
    for (const QString& argument : arguments)
        if (argument.trimmed().compare(QStringLiteral("GetPrice"), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

}  // namespace

void TMainForm::FirstActivation() {
    if (dm_.StartFailed() || activated_) return;
    activated_ = true;
    placement_->Load();
    // The window is painted before any question is shown.
    QCoreApplication::processEvents();
    UpdatePriceDate();
    RunAutoRunFiles(dm_.DataFolder());
    // A message an exchange without the window received waits for this start.
    dm_.ShowNewMessage();
    dm_.CheckClients();
    dm_.CheckConnection();
    if (HasGetPriceSwitch(options_.arguments)) {
        RunExchangeCommand(dm_, ExchangeActions::PriceLists, this);
        return;
    }
    if (dm_.OfferUnsentOrders()) return;
    const std::string text = PriceFreshnessText(dm_.PriceFile(), Today());
    if (!text.empty() &&
        ShowMessageBox(text + "\rПолучить новый?", MsgBox::IconQuestion | MsgBox::OkCancel) ==
            MsgBox::IdOk) {
        const bool info = dm_.hdsParams.FieldByName("GET_INFO").AsBoolean() &&
                          dm_.hdsParams.FieldByName("DEF_INFO").AsBoolean();
        RunExchangeCommand(dm_, ExchangeActions::PriceLists | (info ? ExchangeActions::Descriptions : 0), this);
        return;
    }
    dm_.NewOrder(!dm_.hdsParams.FieldByName("AUTO_ORDER").AsBoolean());
}
