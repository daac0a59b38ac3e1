#include "ui/main/MainForm.h"

#include <algorithm>
#include <filesystem>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "common/FileHelpers.h"
#include "common/FixedFormat.h"
#include "common/IniFile.h"
#include "store/DModule.h"
#include "store/PriceNames.h"
#include "ui/common/DesignSize.h"
#include "ui/common/Guard.h"
#include "ui/common/NumberText.h"
#include "ui/config/ConfigDialogs.h"
#include "ui/grid/PlacementStorage.h"
#include "ui/grid/SearchDBGrid.h"
#include "ui/main/ActionTable.h"
#include "ui/main/ClientPanels.h"
#include "ui/main/FilterBar.h"
#include "ui/main/StatusPanels.h"
#include "ui/main/WindowPlacement.h"
#include "ui/orders/OrderDialogs.h"
#include "ui/report/PrintReport.h"

namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

std::string Trim(std::string text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    text.erase(0, first);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

}  // namespace

void TMainForm::Run(const std::function<void()>& work) {
    RunGuarded(work);
    UpdateActions();
}

TMainForm::TMainForm(TDM& dm, TOptions options, QWidget* parent)
    : QMainWindow(parent), dm_(dm), options_(std::move(options)) {
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QString::fromUtf8("Программа электронного заказа"));
    setMinimumSize(640, 480);

    CreateActions();
    CreateMenus();
    CreateToolBar();

    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    filterBar_ = new TFilterBar(central);
    column->addWidget(filterBar_);
    CreateGrid();
    gridWidget_->setParent(central);
    column->addWidget(gridWidget_, 1);
    dbmInfo_ = new QPlainTextEdit(central);
    dbmInfo_->setObjectName(QStringLiteral("dbmInfo"));
    dbmInfo_->setReadOnly(true);
    dbmInfo_->setFixedHeight(63);
    dbmInfo_->hide();
    column->addWidget(dbmInfo_);
    setCentralWidget(central);
    status_ = new TStatusPanels(this);
    setStatusBar(status_);
    ConnectFilterBar();
    ConnectActions();

    // Client area 792 x 554 in the design's font, centred on the screen; on
    // a first start wide enough for the grid's columns where the screen has
    // room (a kept placement replaces it).
    QSize initial = DesignSize(*this, QSize(792, 554));
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const int columns = grid_->horizontalHeader()->length() + grid_->verticalHeader()->sizeHint().width() +
                            2 * grid_->frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 20;
        initial.setWidth(std::clamp(columns, initial.width(),
                                    std::max(initial.width(), qRound(screen->availableGeometry().width() * 0.95))));
    }
    resize(initial);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }

    idle_ = new QTimer(this);
    idle_->setInterval(200);
    connect(idle_, &QTimer::timeout, this, [this] { UpdateActions(); });
    idle_->start();

    dm_.SetMainWindow(this);
    // The description follows the current row once the window is idle (the
    // grid's reading of other rows moves the descriptions too, meanwhile).
    infoTimer_ = new QTimer(this);
    infoTimer_->setSingleShot(true);
    infoTimer_->setInterval(0);
    connect(infoTimer_, &QTimer::timeout, this, [this] { RunGuarded([this] { ShowInfoText(); }); });
    dm_.dsInfo.OnDataChange = [this](TDataSource&, TField*) { infoTimer_->start(); };
    dm_.ChooseOrder = [this] { return ChooseOrder(dm_, this); };
    RunGuarded([this] { FormCreate(); });
    UpdateActions();
}

TMainForm::~TMainForm() {
    if (!dm_.StartFailed()) {
        RunGuarded([this] { placement_->Save(); });
    }
    // The storage goes before the grid (a member before the widgets).
    grid_->SetIniStorage(nullptr);
    if (dm_.MainWindow() == this) dm_.SetMainWindow(nullptr);
    dm_.dsInfo.OnDataChange = nullptr;
    dm_.ChooseOrder = nullptr;
}

std::filesystem::path TMainForm::PlacementFile() const {
    return dm_.DataFile(options_.programName + ".ini");
}

QAction* TMainForm::Action(std::string_view name) const {
    const auto found = actions_.find(name);
    return found == actions_.end() ? nullptr : found->second;
}

bool TMainForm::OrderOpen() const {
    return dm_.hdsOrder.Active();
}

void TMainForm::FormCreate() {
    if (dm_.StartFailed()) return;
    baseTitle_ = Trim(dm_.hdsParams.FieldByName("FIRM_NAME").AsString()) + ": Электронный Мирвак";
    UpdateCaption();
    FillClients();
    dm_.FillFilters();
    RebuildFilterList();
    dm_.ClientChanged();
}

void TMainForm::UpdateCaption() {
    if (baseTitle_.empty()) return;
    std::string text = baseTitle_;
    const std::string order = OrderOpen() ? dm_.CurrentOrder() : std::string();
    if (!order.empty()) text += " - Заказ № " + order;
    // An order was opened (the caption is its last step): the grid takes the
    // focus, so digits typed next go into its quantities. Set even while a
    // dialog is up: the grid has it when the window is active again.
    if (!order.empty() && order != captionOrder_) gridWidget_->setFocus(Qt::OtherFocusReason);
    captionOrder_ = order;
    // The window's own caption only: an application display name would be
    // appended to every dialog's caption as well.
    setWindowTitle(Q(text));
    // A new order may be another price list: its types are read afresh.
    typeColours_.clear();
}

void TMainForm::UpdateActions() {
    RunGuarded([this] { RebuildFilterList(); });
    const bool open = OrderOpen();
    const bool plain = open && dm_.hdsOrder.EncryptionKey().empty();
    for (const TActionSpec& spec : MainActionTable()) {
        QAction* action = Action(spec.name);
        if (!action) continue;
        bool enabled = true;
        if (spec.enabling == TActionEnabling::OrderOpen) enabled = open;
        if (spec.enabling == TActionEnabling::OrderOpenPlain) enabled = plain;
        if (action->isEnabled() != enabled) action->setEnabled(enabled);
    }
    filterBar_->cbFilter->setEnabled(open);
    filterBar_->edtFilterMask->setEnabled(open);
}

// ---- Clients ----

void TMainForm::FillClients() {
    QComboBox* combo = filterBar_->cbClients;
    combo->clear();
    TDbfDataSet& clients = dm_.hdsClients;
    int selected = -1;
    if (clients.Active()) {
        clients.DisableControls();
        const TBookmark current = clients.GetBookmark();
        try {
            int position = 0;
            for (clients.First(); !clients.Eof(); clients.Next(), ++position) {
                combo->addItem(Q(Trim(clients.FieldByName("NAME").AsString())),
                               clients.FieldByName("ID").AsInteger());
                if (clients.GetBookmark() == current) selected = position;
            }
            if (!current.empty()) clients.GotoBookmark(current);
        } catch (...) {
            clients.EnableControls();
            throw;
        }
        clients.EnableControls();
    }
    combo->setCurrentIndex(selected);
    UpdateClientPanels();
}

void TMainForm::SelectClient(int32_t id) {
    QComboBox* combo = filterBar_->cbClients;
    combo->setCurrentIndex(combo->findData(id));
}

namespace {

TClientTerms CurrentClientTerms(TDbfDataSet& clients) {
    TClientTerms terms;
    if (!clients.Active() || clients.IsEmpty()) return terms;
    terms.forcount = clients.FieldByName("FORCOUNT").AsInteger();
    terms.delay = clients.FieldByName("DELAY").AsInteger();
    terms.retailMarkup = clients.FieldByName("RET_FORCT").AsInteger();
    terms.noVisible = clients.FieldByName("NO_VISIBLE").AsBoolean();
    terms.noDelay = clients.FieldByName("NO_DELAY").AsBoolean();
    terms.noRetailMarkup = clients.FieldByName("NO_RET_FOR").AsBoolean();
    return terms;
}

}  // namespace

void TMainForm::UpdateClientPanels() {
    if (!dm_.hdsClients.Active() || dm_.hdsClients.IsEmpty()) return;
    const auto texts = ClientPanelTexts(CurrentClientTerms(dm_.hdsClients));
    for (int i = 0; i < 3; ++i) status_->SetText(i + 1, Q(texts[static_cast<size_t>(i)]));
}

void TMainForm::UpdatePanelWidths() {
    if (!dm_.hdsClients.Active() || dm_.hdsClients.IsEmpty()) return;
    const auto widths = ClientPanelWidths(CurrentClientTerms(dm_.hdsClients));
    for (int i = 0; i < 3; ++i) status_->SetWidth(i + 1, widths[static_cast<size_t>(i)]);
}

void TMainForm::UpdatePriceDate() {
    const TDateTime date = dm_.PriceDate();
    status_->SetText(0, date == 0 ? QString::fromUtf8("Прайс-лист отсутствует")
                                  : Q("Прайс-лист: " + FixedFormat::DateToStr(date)));
}

// ---- Price lists ----

void TMainForm::FillPriceLists() {
    priceFiles_.clear();
    priceDescriptions_.clear();
    QComboBox* combo = filterBar_->cbPriceLists;
    combo->clear();
    if (!dm_.hdsClients.Active() || dm_.hdsClients.IsEmpty()) return;
    for (const TPriceName& item : ParsePriceNames(dm_.hdsClients.FieldByName("PRICENAMES").AsString())) {
        priceFiles_.push_back(item.fileName);
        priceDescriptions_.push_back(item.description);
        combo->addItem(Q(item.description));
    }
    if (combo->count() > 0) combo->setCurrentIndex(0);
    ShowPriceList({});
}

// The file name without blanks and extension, as price lists are compared.
static QString PriceListKey(const std::string& fileName) {
    return Q(std::filesystem::path(Trim(fileName)).replace_extension().string());
}

void TMainForm::ShowPriceList(const std::string& fileName) {
    std::string name = fileName;
    if (name.empty()) name = Trim(dm_.hdsClients.FieldByName("PRICE_NAME").AsString());
    const QString wanted = PriceListKey(name);
    for (size_t i = 0; i < priceFiles_.size(); ++i)
        if (PriceListKey(priceFiles_[i]).compare(wanted, Qt::CaseInsensitive) == 0) {
            filterBar_->cbPriceLists->setCurrentIndex(static_cast<int>(i));
            return;
        }
    // An order's list the client no longer has leaves the box as it is; the
    // client's own list missing from its lists falls back to the first.
    if (fileName.empty()) SelectPriceList(0);
}

int TMainForm::SelectedPriceList() const {
    return filterBar_->cbPriceLists->currentIndex();
}

// The exchange started a program update: the window closes as soon as the
// exchange has returned to the event loop.
void TMainForm::CloseMainWindow() {
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void TMainForm::SelectPriceList(int index) {
    if (index < 0 || index >= static_cast<int>(priceFiles_.size())) return;
    const std::string& file = priceFiles_[static_cast<size_t>(index)];
    TDbfDataSet& clients = dm_.hdsClients;
    if (clients.FieldByName("PRICE_NAME").AsString() != file) {
        clients.Edit();
        try {
            clients.FieldByName("PRICE_NAME").SetAsString(file);
            clients.Post();
        } catch (...) {
            clients.Cancel();
            throw;
        }
        // The open order stays open when it is an order on the list picked.
        const std::string& order = dm_.CurrentOrder();
        if (order.empty() ||
            PriceListKey(dm_.OrderPriceName(order)).compare(PriceListKey(file),
                                                            Qt::CaseInsensitive) != 0)
            dm_.CloseCurrentOrder(false);
    }
    filterBar_->cbPriceLists->setCurrentIndex(index);
}

// ---- Controls the data module writes ----

void TMainForm::SetRecordCountText(const std::string& text) {
    filterBar_->lblRecordCount->setText(LocalNumbersIn(Q(text)));
}

void TMainForm::SetStatusPanelText(int panel, const std::string& text) {
    // The sum and the count in the Russian way; the date panel as it stands.
    if (panel >= 0 && panel < TStatusPanels::kCount)
        status_->SetText(panel, panel >= 4 ? LocalNumbersIn(Q(text)) : Q(text));
}

void TMainForm::ShowDescriptionPanel(bool visible) {
    dbmInfo_->setVisible(visible);
    infoTimer_->start();
}

void TMainForm::ShowInfoText() {
    TDbfDataSet& info = dm_.hdsInfo;
    QString text;
    if (info.Active() && !info.IsEmpty()) {
        if (const TField* field = info.FindField("INFO")) text = QString::fromStdString(field->AsString());
    }
    if (dbmInfo_->toPlainText() != text) dbmInfo_->setPlainText(text);
}

// The data module lists the supplier's filter names in ID order; the list is
// built from FILTERS once the walk is over, so that entry n is always filter
// n (RebuildFilterList).
void TMainForm::ClearFilterList() {
    filterListStale_ = true;
}

void TMainForm::AddFilterName(const std::string&) {
    filterListStale_ = true;
}

int TMainForm::SelectedFilter() const {
    return filterBar_->cbFilter->currentIndex();
}

void TMainForm::SelectFilter(int index) {
    RebuildFilterList();
    // The mask belongs to the filters by name and by code: moving to another
    // filter empties it, as a choice in the list does.
    if (index != filterBar_->cbFilter->currentIndex() && index <= 1) filterBar_->edtFilterMask->clear();
    filterBar_->cbFilter->setCurrentIndex(index);
}

void TMainForm::ShowConnectionConfig() {
    ShowConfigDialog(dm_, options_.dialUp, TConfigPage::Connection, this);
}

void TMainForm::PrintMessage(const std::filesystem::path& file) {
    ::PrintMessage(this, dm_, file);
}

// ---- Window events ----

void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (activationQueued_) return;
    activationQueued_ = true;
    // After the window has been shown and painted once.
    QTimer::singleShot(0, this, [this] { Run([this] { FirstActivation(); }); });
}

void TMainForm::closeEvent(QCloseEvent* event) {
    bool may = true;
    if (!dm_.StartFailed()) {
        may = false;
        RunGuarded([&] { may = dm_.CloseCurrentOrder(true); });
    }
    if (may) {
        event->accept();
    } else {
        event->ignore();
        UpdateActions();
    }
}

bool TMainForm::event(QEvent* event) {
    // Hints show as tooltips; the status bar keeps its panels.
    if (event->type() == QEvent::StatusTip) return true;
    return QMainWindow::event(event);
}

void TMainForm::RestoreFromSecondStart() {
    if (isMinimized()) showNormal();
    show();
    raise();
    activateWindow();
}
