// The price grid of the main window: its columns, cell colours, pictures,
// title clicks and the keys the window handles before the grid.
#include <algorithm>

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>

#include "common/IniFile.h"
#include "store/BoxRule.h"
#include "store/DModule.h"
#include "ui/grid/DataSetTableModel.h"
#include "ui/grid/DesignColumns.h"
#include "ui/grid/PlacementStorage.h"
#include "ui/grid/SearchDBGrid.h"
#include "ui/main/FilterBar.h"
#include "ui/main/GridImages.h"
#include "ui/main/MainForm.h"
#include "ui/main/PriceColumns.h"
#include "ui/main/WindowPlacement.h"
#include "ui/viewers/HelpForm.h"
#include "ui/viewers/ImageForm.h"

namespace {

// Windows RGB numbers (0x00BBGGRR) and Qt colours.
uint32_t ToWindowsColour(const QColor& colour) {
    return static_cast<uint32_t>(colour.red()) | static_cast<uint32_t>(colour.green()) << 8 |
           static_cast<uint32_t>(colour.blue()) << 16;
}

QColor FromWindowsColour(uint32_t value) {
    return QColor(static_cast<int>(value & 0xFF), static_cast<int>(value >> 8 & 0xFF),
                  static_cast<int>(value >> 16 & 0xFF));
}

// Drawn in the photo column of goods without a picture.
const QString kNoPhoto = QStringLiteral("Нет фото");

// The help topic of the price grid.
constexpr int kGridHelpTopic = 5;

// The largest quantity the ORDER field holds (6 digits).
constexpr int kMaxQuantity = 999999;

}  // namespace

void TMainForm::CreateGrid() {
    grid_ = new TSearchDBGrid(this);
    gridWidget_ = grid_;
    grid_->setObjectName(QStringLiteral("Grid"));
    grid_->SetRowSelect(true);
    grid_->SetAlwaysShowSelection(true);
    grid_->SetIndicator(true);
    // The declared widths fill the design-sized window; they grow with the
    // font as the window does.
    std::vector<TGridColumn> columns = PriceGridColumns();
    FitColumnsToFont(columns, *this);
    for (TGridColumn& column : columns) {
        // The photo column was laid out for its picture; the words drawn
        // where there is none must fit too.
        if (column.fieldName == "IMAGE")
            column.width = std::max(column.width, fontMetrics().horizontalAdvance(kNoPhoto) + 6);
    }
    grid_->SetColumns(std::move(columns));
    // A window narrower than the declared widths narrows the widest columns
    // so that every column shows; the user's own widths are never touched.
    grid_->OnResize = [this](TSearchDBGrid&) { FitGridColumns(); };
    connect(grid_->horizontalHeader(), &QHeaderView::sectionResized, this, [this] {
        if (!fittingColumns_ && (QApplication::mouseButtons() & Qt::LeftButton))
            columnsSizedByUser_ = true;
    });
    grid_->SetDataSource(&dm_.dsOrder);
    // The rows wait only while the box rule's message stands inside a move.
    grid_->Model()->Busy = [] { return BoxRuleMessageUp(); };
    grid_->SetInputColumnName("ORDER");
    grid_->SetFindColumnName("NAME");
    grid_->SetFindFont(QFont(QStringLiteral("MS Sans Serif"), 8));

    placement_ = std::make_unique<TPlacementStorage>(PlacementFile());
    placement_->OnSave = [this](TIniFile& ini) { SaveWindowPlacement(ini, "TMainForm", *this); };
    placement_->OnLoad = [this](TIniFile& ini) { LoadWindowPlacement(ini, "TMainForm", *this); };
    grid_->SetIniStorage(placement_.get());

    grid_->OnGetCellParams = [this](TSearchDBGrid&, TField*, TCellParams& params) {
        const uint32_t highlightBack =
            ToWindowsColour(grid_->palette().color(QPalette::Active, QPalette::Highlight));
        const TCellColours colours = CellColours(
            {ToWindowsColour(params.textColor), ToWindowsColour(params.background)}, params.highlight,
            highlightBack);
        params.textColor = FromWindowsColour(colours.font);
        params.background = FromWindowsColour(colours.back);
    };
    grid_->OnDrawColumnCell = [this](TSearchDBGrid&, QPainter& painter, const QRect& rect, int column,
                                     TField* field, bool selected) {
        DrawGridCell(painter, rect, column, field, selected);
    };
    grid_->OnKeyDown = [this](TSearchDBGrid&, QKeyEvent& event, bool& handled) {
        if (event.key() == Qt::Key_F1) {
            // The grid's own help topic.
            ShowHelpTopic(this, kGridHelpTopic);
            handled = true;
            return;
        }
        GridKey(event.key());
    };
    grid_->OnDblClick = [this](TSearchDBGrid&) { GridDoubleClicked(); };
    grid_->OnTitleClick = [this](TSearchDBGrid& grid, int column) {
        if (column >= 0 && column < static_cast<int>(grid.Columns().size()))
            GridTitleClicked(grid.Columns()[static_cast<size_t>(column)].fieldName);
    };
    grid_->OnCanInput = [](TSearchDBGrid&, int value, bool& canInput) {
        canInput = value <= kMaxQuantity;
    };
}

void TMainForm::FitGridColumns() {
    if (grid_->LayoutStored() || columnsSizedByUser_) return;
    const std::vector<TGridColumn>& columns = grid_->Columns();
    QHeaderView* titles = grid_->horizontalHeader();
    // Room for a dozen digits, so that a whole code (or the start of a name)
    // stays readable; a window too narrow for that scrolls sideways instead.
    const int readable = grid_->fontMetrics().horizontalAdvance(QString(12, QLatin1Char('0'))) + 4;
    std::vector<int> shown;
    std::vector<int> widths;
    std::vector<int> minimums;
    for (size_t i = 0; i < columns.size(); ++i) {
        const int column = static_cast<int>(i);
        if (titles->isSectionHidden(column)) continue;
        shown.push_back(column);
        const int width = columns[i].width > 0 ? columns[i].width : titles->defaultSectionSize();
        widths.push_back(width);
        minimums.push_back(std::max(TitleWordWidth(columns[i], *grid_), std::min(width, readable)));
    }
    const std::vector<int> fitted = NarrowToFit(widths, minimums, grid_->viewport()->width());
    fittingColumns_ = true;
    for (size_t i = 0; i < shown.size(); ++i)
        if (titles->sectionSize(shown[i]) != fitted[i]) titles->resizeSection(shown[i], fitted[i]);
    fittingColumns_ = false;
}

void TMainForm::DrawGridCell(QPainter& painter, const QRect& rect, int column, TField* field,
                             bool selected) {
    if (!field || column < 0) return;
    TDbfDataSet& order = dm_.hdsOrder;
    const std::string& name = field->FieldName();
    const QPalette& palette = grid_->palette();
    if (name == "PRICE_FOR") {
        const int mark = order.FieldByName("PRICE_FL").AsInteger();
        if (mark != 1 && mark != 2) return;
        painter.fillRect(rect, palette.color(selected ? QPalette::Highlight : QPalette::Base));
        const qreal ratio = grid_->devicePixelRatioF();
        painter.drawPixmap(rect.topLeft(), GridImage(mark - 1, ratio));
        const QString text = ScreenText(*field);
        const int textWidth = painter.fontMetrics().horizontalAdvance(text);
        const int width = grid_->columnWidth(column);
        if (width < textWidth + 18) {
            // Widened once the painting is over.
            QTimer::singleShot(0, grid_, [grid = grid_, column, wanted = textWidth + 18] {
                if (grid->columnWidth(column) < wanted) grid->setColumnWidth(column, wanted);
            });
        }
        painter.setPen(palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter.drawText(QRect(rect.left() + width - textWidth - 2, rect.top() + 2, textWidth,
                               rect.height() - 2),
                         Qt::AlignLeft | Qt::AlignTop, text);
    } else if (name == "IMAGE") {
        // The cell in the colours of its row, without the file name.
        const bool highlighted = selected && grid_->AlwaysShowSelection();
        const QColor highlight = palette.color(QPalette::Active, QPalette::Highlight);
        const TCellColours colours = CellColours(
            {ToWindowsColour(palette.color(highlighted ? QPalette::HighlightedText : QPalette::Text)),
             ToWindowsColour(highlighted ? highlight : palette.color(QPalette::Base))},
            highlighted, ToWindowsColour(highlight));
        painter.fillRect(rect, FromWindowsColour(colours.back));
        const bool noPhoto =
            field->IsNull() || field->AsString().find_first_not_of(' ') == std::string::npos;
        if (noPhoto) {
            painter.setPen(FromWindowsColour(colours.font));
            painter.drawText(rect.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                             kNoPhoto);
        } else {
            const QPixmap picture = GridImage(2, grid_->devicePixelRatioF());
            painter.drawPixmap(rect.topLeft(), picture);
        }
    }
}

void TMainForm::GridKey(int key) {
    // Esc leaves the filter bar alone: the list and the mask keep naming
    // the filter the rows are shown with.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        GridDoubleClicked();
    }
}

void TMainForm::GridTitleClicked(const std::string& fieldName) {
    if (fieldName != "NAME" && fieldName != "COUNTRY") return;
    if (!OrderOpen()) return;
    dm_.hdsOrder.SetIndexName(fieldName);
    grid_->SetFindColumnName(fieldName);
}

void TMainForm::GridDoubleClicked() {
    // The picture viewer of the row's goods.
    if (!dm_.hdsParams.FieldByName("GET_INFO").AsBoolean() || !OrderOpen() || dm_.hdsOrder.IsEmpty())
        return;
    ShowPhoto();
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

void TMainForm::ShowPhoto() {
    // A row without a picture, or a picture not received, does nothing.
    ShowPicture(this, dm_.DataFolder(), dm_.hdsOrder.FieldByName("IMAGE").AsString(),
                QString::fromStdString(dm_.hdsOrder.FieldByName("NAME").AsString()).trimmed().toStdString());
}
