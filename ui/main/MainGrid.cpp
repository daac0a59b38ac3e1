// The price grid of the main window: its columns, cell colours, pictures,
// title clicks and the keys the window handles before the grid.
#include <functional>

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QComboBox>
#include <QWidget>

#include "common/IniFile.h"
#include "store/DModule.h"
#include "ui/main/FilterBar.h"
#include "ui/main/MainForm.h"

namespace {

// Hands the grid's keys and double clicks to the window before the grid's own
// handling (which still runs afterwards).
class TGridHooks : public QObject {
public:
    TGridHooks(QObject* parent, std::function<void(int)> onKey, std::function<void()> onDoubleClick)
        : QObject(parent), onKey_(std::move(onKey)), onDoubleClick_(std::move(onDoubleClick)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress)
            onKey_(static_cast<QKeyEvent*>(event)->key());
        else if (event->type() == QEvent::MouseButtonDblClick)
            onDoubleClick_();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(int)> onKey_;
    std::function<void()> onDoubleClick_;
};

}  // namespace

void TMainForm::CreateGrid() {
    gridWidget_ = new QWidget(this);
    gridWidget_->setObjectName(QStringLiteral("Grid"));
    gridWidget_->setFocusPolicy(Qt::StrongFocus);
    gridWidget_->installEventFilter(new TGridHooks(
        this, [this](int key) { Run([=, this] { GridKey(key); }); },
        [this] { Run([this] { GridDoubleClicked(); }); }));
}

void TMainForm::LoadGridLayout(TIniFile&) {}
void TMainForm::SaveGridLayout(TIniFile&) {}

void TMainForm::GridKey(int key) {
    if (key == Qt::Key_Escape) {
        // The filter in force stays; only the bar shows "all" again.
        filterBar_->edtFilterMask->clear();
        if (filterBar_->cbFilter->currentIndex() != 0) filterBar_->cbFilter->setCurrentIndex(0);
    } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        GridDoubleClicked();
    }
}

void TMainForm::GridTitleClicked(const std::string& fieldName) {
    if (fieldName != "NAME" && fieldName != "COUNTRY") return;
    dm_.hdsOrder.SetIndexName(fieldName);
}

void TMainForm::GridDoubleClicked() {
    // The picture viewer of the row's goods.
    if (!dm_.hdsParams.FieldByName("GET_INFO").AsBoolean() || !OrderOpen() || dm_.hdsOrder.IsEmpty())
        return;
    ShowMissingWindow("Фото");
}

std::optional<TTypeColours> TMainForm::TypeColours(int type) {
    const auto cached = typeColours_.find(type);
    if (cached != typeColours_.end()) return cached->second;
    std::optional<TTypeColours> colours;
    TDbfDataSet& types = dm_.hdsTypes;
    if (types.Active() && !types.IsEmpty() && types.SeekKey(std::to_string(type), false, false))
        colours = TTypeColours{static_cast<uint32_t>(types.FieldByName("FONT_COLOR").AsInteger()),
                               static_cast<uint32_t>(types.FieldByName("BACK_COLOR").AsInteger())};
    typeColours_[type] = colours;
    return colours;
}

TCellColours TMainForm::CellColours(TCellColours base, bool highlighted, uint32_t highlightBack) {
    TDbfDataSet& order = dm_.hdsOrder;
    if (!order.Active() || order.IsEmpty()) return base;
    const bool isNew = order.FieldByName("NEW").AsBoolean();
    std::optional<TTypeColours> type;
    if (!isNew) type = TypeColours(order.FieldByName("TYPE").AsInteger());
    return GridCellColours(base, isNew, type, highlighted, highlightBack);
}
