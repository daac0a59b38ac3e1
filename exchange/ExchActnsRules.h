#pragma once
// The rules of the actions dialog of an exchange ("Действия при обмене
// данными"): which actions it offers and which it starts with checked, given
// the PARAMS defaults and what the orders and out folders hold, and the
// exchange action set the checked boxes make. The dialog itself only shows
// the state and re-applies the dependent rule after every click.

#include <cstdint>
#include <filesystem>

// Bits of the exchange action set.
enum : uint8_t {
    ExchGetPrice = 1,       // receive the price lists
    ExchGetInfo = 2,        // receive descriptions and pictures
    ExchSendOrders = 4,     // prepare and send the orders
    ExchFileExchange = 16,  // send the user files of the out folder
};

struct TExchActionsDefaults {
    bool ordersPresent = false;    // the orders folder holds a "*.dbf" file
    bool outFilesPresent = false;  // the out folder holds a file
    bool defPrice = false;         // PARAMS.DEF_PRICE
    bool defInfo = false;          // PARAMS.DEF_INFO
    bool defOrders = false;        // PARAMS.DEF_ORDERS
    bool defNoPrc = false;         // PARAMS.DEF_NO_PRC
    bool getInfo = false;          // PARAMS.GET_INFO
};

struct TActionBox {
    bool enabled = true;
    bool checked = false;
};

struct TExchActionsState {
    TActionBox getPrice;  // cbGetPrice "Получить прайс-лист"
    TActionBox getInfo;  // cbGetInfo "Получить описания и изображения"
    TActionBox sendOrders;    // cbSendOrders "Отправить заказы"
    TActionBox fileExchange;  // cbFileExchange "Отправить файлы"
    bool okEnabled = false;   // "ОК"
};

// The state the dialog opens with, the dependent rule applied.
TExchActionsState InitialActionsState(const TExchActionsDefaults& defaults);

// After every click: "ОК" is enabled when prices, orders or files are
// checked; descriptions are offered only when the supplier has them
// (GET_INFO) and prices are checked, and are unchecked otherwise.
void ApplyDependentRule(TExchActionsState& state, bool getInfo);

// The exchange action set of the checked boxes.
uint8_t ActionSetOf(const TExchActionsState& state);

// What the dialog looks at in the data folder: an order table ("*.dbf", any
// letter case) in its "orders" subfolder, any file in its "out" subfolder.
bool HasOrderFiles(const std::filesystem::path& dataFolder);
bool HasOutFiles(const std::filesystem::path& dataFolder);
