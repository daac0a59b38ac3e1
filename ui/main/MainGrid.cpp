// The price grid of the main window: its columns, cell colours, pictures,
// title clicks and the keys the window handles before the grid.
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QComboBox>
#include <QWidget>

#include "common/IniFile.h"
#include "store/DModule.h"
#include "ui/main/FilterBar.h"
#include "ui/main/MainForm.h"

void TMainForm::CreateGrid() {
    gridWidget_ = new QWidget(this);
    gridWidget_->setObjectName(QStringLiteral("Grid"));
    gridWidget_->setFocusPolicy(Qt::StrongFocus);
}

void TMainForm::LoadGridLayout(TIniFile&) {}
void TMainForm::SaveGridLayout(TIniFile&) {}

bool TMainForm::GridKey(int key) {
    if (key == Qt::Key_Escape) {
        filterBar_->edtFilterMask->clear();
        if (filterBar_->cbFilter->currentIndex() != 0) filterBar_->cbFilter->setCurrentIndex(0);
    }
    return false;
}

void TMainForm::GridTitleClicked(const std::string& fieldName) {
    if (fieldName != "NAME" && fieldName != "COUNTRY") return;
    dm_.hdsOrder.SetIndexName(fieldName);
}

void TMainForm::GridDoubleClicked() {}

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
