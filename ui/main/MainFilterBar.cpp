// The main window's reactions to the filter bar: the record filter combo, the
// mask edit, the client and the price-list combos.
#include <algorithm>
#include <map>

#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

#include "store/DModule.h"
#include "ui/common/Guard.h"
#include "ui/main/FilterBar.h"
#include "ui/main/MainForm.h"

namespace {

// Hands Enter and Esc of the mask edit to the window before the edit sees them.
class TMaskKeys : public QObject {
public:
    TMaskKeys(QObject* parent, std::function<bool(int)> onKey) : QObject(parent), onKey_(std::move(onKey)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) && onKey_(key))
                return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<bool(int)> onKey_;
};

}  // namespace

void TMainForm::ConnectFilterBar() {
    TFilterBar* bar = filterBar_;
    // "activated" is the user's choice only: the data module's own selections
    // (SelectFilter, SelectClient) do not come back here.
    connect(bar->cbFilter, &QComboBox::activated, this, [this](int index) { Run([=, this] { FilterChosen(index); }); });
    connect(bar->edtFilterMask, &QLineEdit::textEdited, this,
            [this](const QString& text) { Run([=, this] { FilterMaskEdited(text); }); });
    connect(bar->cbClients, &QComboBox::activated, this, [this](int index) { Run([=, this] { ClientChosen(index); }); });
    connect(bar->cbPriceLists, &QComboBox::activated, this,
            [this](int index) { Run([=, this] { SelectPriceList(index); }); });
    bar->edtFilterMask->installEventFilter(new TMaskKeys(this, [this](int key) {
        bool handled = false;
        Run([&] { handled = FilterMaskKey(key); });
        return handled;
    }));
}

namespace {

// The names of the filters the program knows itself, by number.
const char* const kBuiltInFilters[] = {"Все записи", "Заказ", "По наименованию", "По коду"};

}  // namespace

void TMainForm::RebuildFilterList() {
    if (!filterListStale_) return;
    filterListStale_ = false;
    std::map<int, QString> names;
    for (int n = 0; n < 4; ++n) names[n] = QString::fromUtf8(kBuiltInFilters[n]);
    TDbfDataSet& filters = dm_.hdsFilters;
    if (filters.Active() && !filters.IsEmpty()) {
        filters.DisableControls();
        const TBookmark position = filters.GetBookmark();
        try {
            for (filters.First(); !filters.Eof(); filters.Next()) {
                const int id = filters.FieldByName("ID").AsInteger();
                // A list of a few entries: numbers far off are no list positions.
                if (id >= 0 && id < 100)
                    names[id] = QString::fromStdString(filters.FieldByName("NAME").AsString()).trimmed();
            }
            if (!position.empty() && filters.BookmarkValid(position)) filters.GotoBookmark(position);
        } catch (...) {
            filters.EnableControls();
            throw;
        }
        filters.EnableControls();
    }
    QComboBox* combo = filterBar_->cbFilter;
    const int selected = std::max(combo->currentIndex(), 0);
    combo->clear();
    const int last = names.rbegin()->first;
    for (int n = 0; n <= last; ++n) {
        const auto found = names.find(n);
        combo->addItem(found == names.end() ? QString() : found->second);
    }
    combo->setCurrentIndex(std::min(selected, combo->count() - 1));
}

void TMainForm::FilterChosen(int index) {
    // A new choice starts with an empty mask, and the rows follow at once;
    // a mask filter then puts the focus into the mask for typing.
    filterBar_->edtFilterMask->clear();
    if (OrderOpen()) dm_.SetFilter(index, std::string());
    if (index == 2 || index == 3)
        filterBar_->edtFilterMask->setFocus();
    else
        gridWidget_->setFocus();
}

void TMainForm::FilterMaskEdited(const QString& text) {
    // An emptied mask leaves the filter in force.
    if (text.trimmed().isEmpty()) return;
    QComboBox* filter = filterBar_->cbFilter;
    if (filter->currentIndex() == 0) filter->setCurrentIndex(2);
    dm_.SetFilter(filter->currentIndex(), text.toStdString());
}

bool TMainForm::FilterMaskKey(int key) {
    if (key == Qt::Key_Escape) filterBar_->edtFilterMask->clear();
    gridWidget_->setFocus();
    return true;
}

void TMainForm::ClientChosen(int index) {
    TDbfDataSet& clients = dm_.hdsClients;
    if (!clients.Active() || index < 0) return;
    const int32_t previous = clients.IsEmpty() ? 0 : clients.FieldByName("ID").AsInteger();
    clients.DisableControls();
    try {
        clients.First();
        clients.MoveBy(index);
    } catch (...) {
        clients.EnableControls();
        throw;
    }
    clients.EnableControls();
    gridWidget_->setFocus();
    if (clients.FieldByName("ID").AsInteger() != previous) dm_.ClientChanged();
}
