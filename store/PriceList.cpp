// The price list of the current client: its file and date, the protection
// key of price and order tables, the calculated fields of the order table
// and the descriptions linked to it.
#include <string>

#include "common/DateTime.h"
#include "common/FileHelpers.h"
#include "common/MainWindowPort.h"
#include "engine/base/Exception.h"
#include "engine/base/MessageFormat.h"
#include "engine/data/FieldNumeric.h"
#include "engine/text/DbfNumber.h"
#include "store/ClientCursor.h"
#include "store/DModule.h"
#include "store/LocalTables.h"
#include "store/UDFRound.h"

namespace fs = std::filesystem;

void TDM::InitPriceList() {
    // ROUND serves the formulas and the record filters alike.
    RegisterUDFRound();

    auto& priceFor =
        static_cast<TNumericField&>(hdsOrder.CreateField("PRICE_FOR", ftCurrency, 0, fkCalculated));
    priceFor.SetDisplayFormat("0.00;;''");
    hdsOrder.CreateField("PRICE_RET", ftFloat, 0, fkCalculated);
    auto& sum =
        static_cast<TNumericField&>(hdsOrder.CreateField("SUM", ftCurrency, 0, fkCalculated));
    sum.SetDisplayFormat("0.00;;''");
    hdsOrder.CreateField("REST_STR", ftString, 10, fkCalculated).SetAlignment(taCenter);

    hdsOrder.BeforeOpen = [this](TDataSet&) { hdsOrderBeforeOpen(); };
    hdsOrder.AfterOpen = [this](TDataSet&) { hdsOrderAfterOpen(); };
    hdsOrder.OnCalcFields = [this](TDataSet&) { hdsOrderCalcFields(); };
    hdsOrder.BeforeEdit = [this](TDataSet&) { hdsOrderBeforeEdit(); };
    hdsOrder.BeforePost = [this](TDataSet&) { hdsOrderBeforePost(); };
    hdsOrder.BeforeScroll = [this](TDataSet&) { hdsOrderBeforeScroll(); };
    hdsOrder.BeforeClose = [this](TDataSet&) { hdsOrderBeforeClose(); };

    hdsInfo.AfterOpen = [this](TDataSet&) {
        if (mainWindow_) mainWindow_->ShowDescriptionPanel(true);
    };
    hdsInfo.AfterClose = [this](TDataSet&) {
        if (mainWindow_) mainWindow_->ShowDescriptionPanel(false);
    };
}

fs::path TDM::PriceFile() const {
    std::string name;
    if (hdsClients.Active() && !hdsClients.IsEmpty())
        name = std::string(TrimBlanks(hdsClients.FieldByName("PRICE_NAME").AsString()));
    // The name comes from the supplier's data: only its last component
    // counts, so that no folder part leads outside the data folder.
    for (char& c : name)
        if (c == '\\') c = '/';
    fs::path file = fs::path(name).filename();
    if (file == "." || file == "..") file.clear();
    file.replace_extension(".dbf");
    return DataFile(file.string());
}

double TDM::PriceDate() const {
    return FileDateOf(PriceFile());
}

std::string TDM::GetPriceKey(int32_t id) {
    if (id == -1) id = hdsClients.IsEmpty() ? 0 : hdsClients.FieldByName("ID").AsInteger();
    // A cursor of its own: the client table's position and state stay as they are.
    TDbfDataSet clients;
    OpenClientCursor(clients, hdsClients, id);
    const std::string pricePass = hdsParams.Active() && !hdsParams.IsEmpty()
                                      ? hdsParams.FieldByName("PRICE_PASS").AsString()
                                      : std::string();
    return PriceKeyRule(clients.FieldByName("CRYPTPRICE").AsBoolean(),
                        clients.FieldByName("PASSWORD").AsString(), pricePass);
}

void TDM::OpenDescriptions() {
    if (!fs::exists(DataFile(LocalTables::Info().table)) || hdsOrder.ControlsDisabled()) return;
    hdsInfo.Close();
    hdsInfo.SetMasterSource(nullptr);
    hdsInfo.SetMasterFields("");
    OpenTableChecked(hdsInfo, LocalTables::Info().tagDescriptions, {});
    hdsInfo.SetMasterSource(&dsOrder);
    hdsInfo.SetMasterFields("ID");
}
