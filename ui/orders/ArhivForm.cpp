/*
 * A dialog over the data module's order archive: an upper grid lists archived orders and a lower
 * grid lists their lines, both bound to the module's data sources. Buttons print the archived
 * order, load it back into the current order after a confirmation, delete it, or export the lower
 * grid's columns. When a placement file is given, the window and both grids share one storage.
 * That storage is loaded in the constructor and saved only once, by whichever of done() or the
 * destructor comes first.
 */
#include "ui/orders/ArhivForm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/MessageBox.h"
#include "store/DModule.h"
#include "ui/common/DesignSize.h"
#include "ui/common/Guard.h"
#include "ui/export/ExportTable.h"
#include "ui/grid/PlacementStorage.h"
#include "ui/grid/SearchDBGrid.h"
#include "ui/main/WindowPlacement.h"
#include "ui/report/PrintReport.h"

namespace {

// Auto-default is off, so a focused button does not become the dialog's default for the Enter key.
QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    return button;
}

}  // namespace

TArhivForm::TArhivForm(TDM& dm, const std::filesystem::path& placementFile, QWidget* parent)
    : QDialog(parent), dm_(dm), placement_(std::make_unique<TPlacementStorage>()) {
    setObjectName(QStringLiteral("ArhivForm"));
    setWindowTitle(QStringLiteral("Архив"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    setMinimumSize(640, 480);
    resize(DesignSize(*this, QSize(705, 480)));

    Label1 = new QLabel(QStringLiteral("Заказы"), this);
    dbgArchivH = new TSearchDBGrid(this);
    dbgArchivH->setObjectName(QStringLiteral("dbgArchivH"));
    dbgArchivH->SetRowSelect(true);
    dbgArchivH->SetAlwaysShowSelection(true);
    dbgArchivH->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Column order matters here: index 2 is the markup column that may be hidden below.
    std::vector<TGridColumn> headers{TGridColumn("DATE", QStringLiteral("Дата"), 82),
                                     TGridColumn("NUMBER", QStringLiteral("Номер"), 95),
                                     TGridColumn("FORCOUNT", QStringLiteral("Наценка"), 67),
                                     TGridColumn("SUM", QStringLiteral("Сумма"), 90),
                                     TGridColumn("POSITIONS", QStringLiteral("Позиций"), 74),
                                     TGridColumn("PRICE_COMM", QStringLiteral("Прайс-лист"), 174)};
    // A client who is not to see the markup does not see it here either.
    if (!dm_.hdsClients.IsEmpty() && dm_.hdsClients.FieldByName("NO_VISIBLE").AsBoolean())
        headers[2].visible = false;
    dbgArchivH->SetColumns(std::move(headers));
    dbgArchivH->SetDataSource(&dm_.dsArchivH);

    Label2 = new QLabel(QStringLiteral("Заказанные позиции"), this);
    dbgArchiv = new TSearchDBGrid(this);
    dbgArchiv->setObjectName(QStringLiteral("dbgArchiv"));
    dbgArchiv->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgArchiv->SetColumns({TGridColumn("ID", QStringLiteral("Код")),
                           TGridColumn("NAME", QStringLiteral("Наименование"), 248),
                           TGridColumn("COUNTRY", QStringLiteral("Страна производитель"), 194),
                           TGridColumn("ORDER", QStringLiteral("Заказ"), 69),
                           TGridColumn("PRICE", QStringLiteral("Цена"), 68)});
    dbgArchiv->SetFindColumnName("NAME");
    dbgArchiv->SetDataSource(&dm_.dsArchiv);
    Label1->setBuddy(dbgArchivH);
    Label2->setBuddy(dbgArchiv);

    btnClose = MakeButton(this, "btnClose", QStringLiteral("Закрыть"));
    btnPrint = MakeButton(this, "btnPrint", QStringLiteral("Печать"));
    btnLoad = MakeButton(this, "btnLoad", QStringLiteral("Загрузить"));
    btnDelete = MakeButton(this, "btnDelete", QStringLiteral("Удалить"));
    btnExport = MakeButton(this, "btnExport", QStringLiteral("Экспорт"));

    auto* grids = new QVBoxLayout;
    grids->addWidget(Label1);
    grids->addWidget(dbgArchivH, 1);
    grids->addWidget(Label2);
    grids->addWidget(dbgArchiv, 2);
    auto* buttons = new QVBoxLayout;
    // A spacer as tall as the first label lines the first button up with the top of the orders
    // grid.
    buttons->addSpacing(Label1->sizeHint().height());
    for (QPushButton* button : {btnClose, btnPrint, btnLoad, btnDelete, btnExport})
        buttons->addWidget(button);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(grids, 1);
    layout->addLayout(buttons);

    // Esc closes through reject(), as "Закрыть" does.
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnPrint, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnPrintClick(); }); });
    connect(btnLoad, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnLoadClick(); }); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnDeleteClick(); }); });
    connect(btnExport, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnExportClick(); }); });

    // With an empty path no file name is set, and SavePlacement saves only when the storage
    // reports an INI file.
    if (!placementFile.empty()) {
        placement_->SetFileName(placementFile);
        placement_->OnSave = [this](TIniFile& ini) { SaveWindowPlacement(ini, "TArhivForm", *this); };
        placement_->OnLoad = [this](TIniFile& ini) { LoadWindowPlacement(ini, "TArhivForm", *this); };
        // Both grids are handed the same storage object as the window's own placement.
        dbgArchivH->SetIniStorage(placement_.get());
        dbgArchiv->SetIniStorage(placement_.get());
        RunGuarded([this] { placement_->Load(); });
    }
    dbgArchivH->setFocus();
}

// Saving comes before the grids are detached from the storage and their data sources. The grids
// are child widgets, destroyed only after this body has run.
TArhivForm::~TArhivForm() {
    SavePlacement();
    dbgArchivH->SetIniStorage(nullptr);
    dbgArchiv->SetIniStorage(nullptr);
    dbgArchivH->SetDataSource(nullptr);
    dbgArchiv->SetDataSource(nullptr);
}

// saved_ makes saving happen only once: done() saves when the dialog closes, and the destructor
// would otherwise save again.
void TArhivForm::SavePlacement() {
    if (saved_) return;
    saved_ = true;
    if (placement_->IniFile()) RunGuarded([this] { placement_->Save(); });
}

// accept, reject and Esc all end in done, so placement is saved while the window still has its
// closing geometry.
void TArhivForm::done(int result) {
    SavePlacement();
    QDialog::done(result);
}

void TArhivForm::btnPrintClick() {
    PrintArchivedOrder(this, dm_);
}

void TArhivForm::btnLoadClick() {
    // Nothing happens unless an order and at least one line are present. After a confirmed load,
    // the dialog closes with accept.
    if (dm_.hdsArchivH.IsEmpty() || dm_.hdsArchiv.IsEmpty()) return;
    if (ShowMessageBox("Загрузить данный заказ в текущий прайс-лист ?\r"
                       "При этом возможна коррекция заказа, если остаток на складе недостаточен.",
                       MsgBox::IconQuestion | MsgBox::OkCancel) != MsgBox::IdOk)
        return;
    dm_.LoadArchivedOrder();
    accept();
}

void TArhivForm::btnDeleteClick() {
    if (dm_.hdsArchivH.IsEmpty()) return;
    if (ShowMessageBox("Удалить данный заказ из архива ?", MsgBox::IconQuestion | MsgBox::OkCancel) !=
        MsgBox::IdOk)
        return;
    // Only the header table's current row is deleted here, and that table is then flushed.
    dm_.hdsArchivH.Delete();
    dm_.hdsArchivH.FlushTable();
}

void TArhivForm::btnExportClick() {
    // Export takes the lines grid's current column list, hidden columns included since visibility
    // is not checked, with titles converted to std::string and widths as they are, over the
    // archive lines table.
    std::vector<TExportColumn> columns;
    for (const TGridColumn& column : dbgArchiv->Columns())
        columns.push_back({column.fieldName, column.title.toStdString(), column.width});
    ExportTable(this, &dm_.hdsArchiv, columns, "");
}
