// The search grid's column layout in the window's placement storage.
#include <QHeaderView>

#include "common/IniFile.h"
#include "engine/data/Field.h"
#include "ui/grid/ColumnLayout.h"
#include "ui/grid/DataSetTableModel.h"
#include "ui/grid/SearchDBGrid.h"

void TSearchDBGrid::SetIniStorage(TPlacementStorage* storage) {
    // Setting the same storage again does nothing. Otherwise the grid unlinks from the old storage
    // and links to the new one.
    if (storage_ == storage) return;
    if (storage_ != nullptr) storage_->Unlink(this);
    storage_ = storage;
    if (storage_ != nullptr) storage_->Link(this);
}

std::string TSearchDBGrid::LayoutSection() const {
    // With declared columns, the section is the root followed by the window's class and the grid's
    // name, for example root + "TOrderForm.ordersGrid". Otherwise both the root and dataSetName_
    // must be non-empty. An empty section turns off both saving and loading.
    if (storage_ == nullptr || objectName().isEmpty()) return {};
    const std::string root = storage_->Root();
    if (model_->HasDeclaredColumns()) {
        const QWidget* form = window();
        return root + form->metaObject()->className() + "." + objectName().toStdString();
    }
    if (!root.empty() && !dataSetName_.empty()) return root + dataSetName_;
    return {};
}

void TSearchDBGrid::SaveLayout() {
    TIniFile* ini = storage_ != nullptr ? storage_->IniFile() : nullptr;
    const std::string section = LayoutSection();
    if (ini == nullptr || section.empty()) return;
    const std::vector<TGridColumn>& columns = model_->Columns();
    QHeaderView* titles = horizontalHeader();
    const bool declared = model_->HasDeclaredColumns();
    // A declared layout rewrites its whole section, so removed columns leave no keys behind. Field
    // layouts share a section under data-set-prefixed keys, so that section is not erased.
    if (declared) ini->EraseSection(section);
    for (size_t i = 0; i < columns.size(); ++i) {
        const int column = static_cast<int>(i);
        const std::string& name = columns[i].fieldName;
        if (name.empty()) continue;
        const bool hidden = titles->isSectionHidden(column);
        // A hidden header section reports size 0, so the width remembered in hiddenWidths_ is
        // stored instead.
        const int width =
            hidden && i < hiddenWidths_.size() ? hiddenWidths_[i] : titles->sectionSize(column);
        const int position = titles->visualIndex(column);
        if (declared) {
            ini->WriteString(section, name, FormatColumnLayout(position, width));
        } else {
            ini->WriteString(section, dataSetName_ + name,
                             FormatFieldLayout(position, width, !hidden));
        }
    }
}

void TSearchDBGrid::LoadLayout() {
    // layoutStored_ ends up true only if at least one column had a stored value.
    layoutStored_ = false;
    TIniFile* ini = storage_ != nullptr ? storage_->IniFile() : nullptr;
    const std::string section = LayoutSection();
    if (ini == nullptr || section.empty()) return;
    const std::vector<TGridColumn>& columns = model_->Columns();
    QHeaderView* titles = horizontalHeader();
    const bool declared = model_->HasDeclaredColumns();
    // This holds each logical column's saved visual position, with -1 meaning none was saved.
    std::vector<int> stored(columns.size(), -1);
    for (size_t i = 0; i < columns.size(); ++i) {
        const int column = static_cast<int>(i);
        const std::string& name = columns[i].fieldName;
        if (name.empty()) continue;
        const std::string value = ini->ReadString(section, declared ? name : dataSetName_ + name);
        if (value.empty()) continue;
        const bool hidden = titles->isSectionHidden(column);
        int position = titles->visualIndex(column);
        int width =
            hidden && i < hiddenWidths_.size() ? hiddenWidths_[i] : titles->sectionSize(column);
        // Position and width start from the current values. If the width is still negative after
        // parsing, the column's size is left alone.
        ParseColumnLayout(value, position, width);
        if (width >= 0) {
            if (i < hiddenWidths_.size()) hiddenWidths_[i] = width;
            // A hidden column only updates hiddenWidths_, so the stored width applies once the
            // column is shown.
            if (!hidden) titles->resizeSection(column, width);
        }
        stored[i] = position;
        layoutStored_ = true;
    }
    std::vector<int> order;
    for (int visual = 0; visual < titles->count(); ++visual) {
        order.push_back(titles->logicalIndex(visual));
    }
    order = ApplyStoredPositions(order, stored);
    // Sections are placed left to right, each moved into its target slot. Slots already filled are
    // never disturbed.
    for (int visual = 0; visual < static_cast<int>(order.size()); ++visual) {
        titles->moveSection(titles->visualIndex(order[static_cast<size_t>(visual)]), visual);
    }
}
