// Order numbers from the number mask: runs of "c" (client ID), "n" (the
// client's counter, advanced at once), "o" (office ID) and any other
// character as it stands.
#include <chrono>
#include <thread>

#include "engine/base/Exception.h"
#include "engine/base/MessageFormat.h"
#include "engine/data/DataSet.h"
#include "store/DModule.h"
#include "store/SupplierValues.h"

namespace {

// Edit that waits a while for another program that holds the record (it
// numbers an order at the same moment); the record is read anew under the
// lock.
void EditWaiting(TDbfDataSet& table) {
    using namespace std::chrono_literals;
    const auto until = std::chrono::steady_clock::now() + 5s;
    for (;;) {
        try {
            table.Edit();
            return;
        } catch (const Exception&) {
            if (std::chrono::steady_clock::now() >= until) throw;
        }
        std::this_thread::sleep_for(2ms);
    }
}

std::string Digits(int64_t value, size_t width) {
    return FormatMessage("%*.*lld", static_cast<int>(width), static_cast<int>(width),
                         static_cast<long long>(value));
}

}  // namespace

std::string TDM::NextOrderNumber(int client) {
    const int current = hdsClients.IsEmpty() ? 0 : hdsClients.FieldByName("ID").AsInteger();
    if (client == 0) client = current;
    const bool editing = hdsClients.State() == dsEdit || hdsClients.State() == dsInsert;
    // Another program may have given out numbers since the table was read.
    if (!editing) hdsClients.Refresh();

    const TBookmark mark = hdsClients.GetBookmark();
    struct TBack {
        TDbfDataSet& table;
        const TBookmark& mark;
        bool moved = false;
        ~TBack() {
            if (!moved) return;
            try {
                table.GotoBookmark(mark);
            } catch (...) {
            }
        }
    } back{hdsClients, mark};
    if (client != current) {
        back.moved = true;
        if (!hdsClients.Locate("ID", {TFieldValue(static_cast<int64_t>(client))}))
            throw Exception("Заданный клиент не найден");
    }
    if (hdsClients.FieldByName("ID").AsInteger() <= 0) throw Exception("Для клиента не задан код");

    std::string mask = hdsParams.FieldByName("NUMB_MASK").AsString();
    while (!mask.empty() && mask.back() == ' ') mask.pop_back();
    for (char& c : mask)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // The number names the order's files: a mask that would put them
    // anywhere but in the orders folder is not used (the counter stays).
    if (!mask.empty())
        if (auto fault = NumberMaskFault(mask))
            throw Exception("Не удалось получить номер заказа (" + *fault +
                            "). Сообщите поставщику");

    std::string number;
    for (size_t i = 0; i < mask.size();) {
        size_t run = 1;
        while (i + run < mask.size() && mask[i + run] == mask[i]) ++run;
        const std::string letters = mask.substr(i, run);
        const char kind = mask[i];
        i += run;
        int64_t value = 0;
        if (kind == 'c') {
            value = hdsClients.FieldByName("ID").AsInteger();
        } else if (kind == 'o') {
            value = hdsClients.FieldByName("OFFICE_ID").AsInteger();
        } else if (kind == 'n') {
            const bool ownEdit = hdsClients.State() != dsEdit && hdsClients.State() != dsInsert;
            if (ownEdit) EditWaiting(hdsClients);
            try {
                TField& counter = hdsClients.FieldByName("ORDER_NUMB");
                int64_t limit = 1;
                for (size_t k = 0; k < std::min<size_t>(run, 8); ++k) limit *= 10;
                value = static_cast<int64_t>(counter.AsInteger()) + 1;
                if (value > limit - 1) value = 1;
                counter.SetAsInteger(static_cast<int32_t>(value));
                if (ownEdit) hdsClients.Post();
            } catch (...) {
                if (ownEdit) hdsClients.Cancel();
                throw;
            }
        } else {
            number += letters;
            continue;
        }
        number += value < 0 ? letters : Digits(value, run);
    }
    if (number.empty()) throw Exception("Не удалось получить номер заказа. Сообщите поставщику");
    return number;
}
