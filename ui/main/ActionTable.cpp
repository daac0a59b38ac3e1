/*
 * Holds a fixed table of the main window's 26 actions. Each entry gives an object name, two
 * display texts, a shortcut, a group, a picture index for ActionPicture and an enabling rule.
 * MainActionTable hands out the whole table in declaration order. FindMainAction looks one entry
 * up by name. Both return views into static storage, so the results stay valid for the whole
 * program.
 */
#include "ui/main/ActionTable.h"

#include <array>

namespace {

using E = TActionEnabling;

// The sixth value indexes ActionPicture's table, and each index from 0 to 12 is used exactly once.
// The value -1 marks an action with no picture, for which ActionPicture returns a null icon. An
// empty string leaves the shortcut or hint unset.
constexpr std::array<TActionSpec, 26> kActions{{
    {"actStartExchange", "Связь", "Начать сеанс связи", "Ctrl+R", "Order", 0, E::Always},
    {"actReceive", "Получить", "Получить данные с сервера", "", "Order", 11, E::Always},
    {"actSend", "Отправить", "Отправить данные на сервер", "", "Order", 12, E::Always},
    {"actNewOrder", "Новый", "Новый заказ", "Ctrl+N", "Order", 1, E::Always},
    {"actOpenOrder", "Открыть", "Открыть заказ", "Ctrl+O", "Order", 2, E::Always},
    {"actComments", "Сообщение", "Комментарий (отправляется с заказом)", "Ctrl+M", "Order", 6,
     E::OrderOpen},
    {"actQuickOrder", "Вставить список...", "Вставить в заказ список кодов и количеств",
     "Ctrl+Shift+V", "Order", -1, E::OrderOpen},
    {"actCloseOrder", "Закрыть заказ", "Закрыть заказ", "Ctrl+F4", "Order", -1, E::Always},
    {"actPrintOrder", "Заказ", "Печать заказа", "Ctrl+P", "Print", 3, E::OrderOpen},
    {"actPrintPriceList", "Прайс-лист", "Печать прайс-листа", "", "Print", -1, E::OrderOpen},
    {"actPrintMessage", "Информация", "Печать сообщения", "Ctrl+I", "Print", 5, E::Always},
    {"actExportOrder", "Заказ", "", "Ctrl+S", "Export", 10, E::OrderOpen},
    {"actExportPrice", "Прайс-лист", "", "", "Export", -1, E::OrderOpenPlain},
    {"actFilterAll", "Все записи", "", "F3", "Filter", -1, E::OrderOpen},
    {"actFilterOrder", "Заказ", "", "F4", "Filter", -1, E::OrderOpen},
    {"actFilterName", "По наименованию", "", "Ctrl+F", "Filter", -1, E::OrderOpen},
    {"actFilterID", "По коду", "", "F6", "Filter", -1, E::OrderOpen},
    {"actSelectClient", "Выбор клиента", "", "F2", "Other", -1, E::Always},
    {"actArchive", "Архив", "Работа с архивом заявок", "Ctrl+A", "Other", 4, E::Always},
    {"actConfig", "Настройка", "Настройка программы", "Ctrl+K", "Other", 7, E::Always},
    {"actClientConfig", "Клиент", "Настройка параметров клиента", "", "Other", -1, E::Always},
    {"actGlobalConfig", "Глобальные", "Глобальные настройки программы", "", "Other", -1,
     E::Always},
    {"actPackTables", "Упаковка таблиц", "Упаковка таблиц", "Ctrl+Alt+P", "Other", -1, E::Always},
    {"actHelpContent", "Помощь", "Помощь", "", "Help", 8, E::Always},
    {"actHelpAbout", "О программе...", "О программе", "", "Help", -1, E::Always},
    {"actExit", "Выход", "Выход из программы", "Alt+F4", "Other", 9, E::Always},
}};

}  // namespace

// The span covers the static array, so it stays valid and keeps the table's order.
std::span<const TActionSpec> MainActionTable() {
    return kActions;
}

// Searches the names linearly and returns the first entry whose name matches exactly, or null for
// an unknown name.
const TActionSpec* FindMainAction(std::string_view name) {
    for (const TActionSpec& spec : kActions)
        if (spec.name == name) return &spec;
    return nullptr;
}
