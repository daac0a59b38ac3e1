/*
 * Runs the quick-order dialog, which has a list box, a preview table and write buttons. Each edit
 * of the text or toggle of a switch restarts a single-shot timer. When the timer fires,
 * RefreshPreview either parses the text or takes the entries of a loaded file, matches them into
 * the preview model, and ShowSummary enables OK. file_ holds a loaded list until the user edits
 * the text, and settingText_ tells the window's own text changes apart from typing. WriteList
 * disables the controls, reports progress on the bar and then either closes the window or keeps
 * only the refused lines.
 */
#include "ui/quickorder/QuickOrderForm.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "common/ProgressPort.h"
#include "exchange/QuickOrderImport.h"
#include "store/DModule.h"
#include "store/QuickOrder.h"
#include "ui/common/Guard.h"
#include "ui/quickorder/QuickOrderFileChooser.h"
#include "ui/quickorder/QuickOrderPreviewModel.h"

namespace {

// Passes the size explicitly, so the conversion covers the whole string, including any zero bytes.
QString Q(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The write's progress on the window's own bar and summary line.
class TBarProgress : public TProgressPort {
public:
    TBarProgress(QProgressBar& bar, QLabel& status) : bar_(bar), status_(status) {}
    // Values above 100 are capped. repaint() paints at once instead of scheduling a paint, so the
    // bar moves while WriteQuickOrder runs inside the click handler.
    void SetProgress(int percent) override {
        bar_.setValue(std::min(percent, 100));
        bar_.repaint();
    }
    void ShowStatus(const std::string& text) override {
        status_.setText(Q(text));
        status_.repaint();
    }

private:
    QProgressBar& bar_;
    QLabel& status_;
};

// A framed pair of exclusive choices side by side, the first one chosen.
QGroupBox* TwoChoices(QWidget& parent, const char* name, const QString& title, QRadioButton*& first,
                      const char* firstName, const QString& firstText, QRadioButton*& second,
                      const char* secondName, const QString& secondText) {
    // The buttons are created inside the box, so the box owns them. The two pointers are handed
    // back to the caller through the reference parameters.
    auto* box = new QGroupBox(title, &parent);
    box->setObjectName(QLatin1String(name));
    first = new QRadioButton(firstText, box);
    first->setObjectName(QLatin1String(firstName));
    second = new QRadioButton(secondText, box);
    second->setObjectName(QLatin1String(secondName));
    first->setChecked(true);
    auto* row = new QHBoxLayout(box);
    row->addWidget(first);
    row->addWidget(second);
    // The group is owned by the box and keeps the two buttons exclusive as a pair.
    auto* group = new QButtonGroup(box);
    group->addButton(first);
    group->addButton(second);
    return box;
}

// The controls the user could change during the write, disabled meanwhile.
class TWriting {
public:
    // enabled_ is kept parallel to widgets_ by index. The destructor restores each recorded state,
    // so a control already disabled stays disabled afterwards: rbArticle when there are no
    // articles, for example, or btnOk.
    explicit TWriting(std::initializer_list<QWidget*> widgets) : widgets_(widgets) {
        for (QWidget* widget : widgets_) {
            enabled_.push_back(widget->isEnabled());
            widget->setEnabled(false);
        }
    }
    ~TWriting() {
        for (size_t i = 0; i < widgets_.size(); ++i) widgets_[i]->setEnabled(enabled_[i]);
    }
    // Copying is not allowed, so the saved states are restored exactly once.
    TWriting(const TWriting&) = delete;
    TWriting& operator=(const TWriting&) = delete;

private:
    std::vector<QWidget*> widgets_;
    std::vector<bool> enabled_;
};

}  // namespace

// The model and the timer are children of the dialog, so Qt deletes them together with it.
TQuickOrderForm::TQuickOrderForm(TDM& dm, QWidget* parent)
    : QDialog(parent), dm_(dm), model_(new TQuickOrderPreviewModel(this)), refresh_(new QTimer(this)) {
    setObjectName(QStringLiteral("QuickOrderForm"));
    setWindowTitle(QStringLiteral("Вставить список"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMaximizeButtonHint);
    setSizeGripEnabled(true);

    // ---- The switches and the file button ----
    QGroupBox* keyBox = TwoChoices(*this, "gbKey", QStringLiteral("Искать по"), rbCode, "rbCode",
                                   QStringLiteral("Код"), rbArticle, "rbArticle", QStringLiteral("Артикул"));
    // The article key can be chosen only when QuickOrderHasArticle reports that the price list has
    // articles.
    rbArticle->setEnabled(QuickOrderHasArticle(dm_));
    if (!rbArticle->isEnabled())
        rbArticle->setToolTip(QStringLiteral("В прайс-листе нет артикулов"));
    QGroupBox* modeBox =
        TwoChoices(*this, "gbMode", QStringLiteral("Количество из списка"), rbAdd, "rbAdd",
                   QStringLiteral("Добавить к заказанному"), rbReplace, "rbReplace",
                   QStringLiteral("Заменить заказанное"));

    btnFromFile = new QPushButton(QStringLiteral("Из файла..."), this);
    btnFromFile->setObjectName(QStringLiteral("btnFromFile"));
    btnFromFile->setToolTip(QStringLiteral("Список из файла CSV или текстового, книги Excel (.xlsx) "
                                           "или таблицы DBF"));
    // With auto-default turned off, focusing this button does not take the Enter key away from OK,
    // which is the default button.
    btnFromFile->setAutoDefault(false);

    auto* top = new QHBoxLayout;
    top->addWidget(keyBox);
    top->addWidget(modeBox);
    top->addStretch(1);
    top->addWidget(btnFromFile, 0, Qt::AlignBottom);

    // ---- The list and its preview ----
    memList = new QPlainTextEdit(this);
    memList->setObjectName(QStringLiteral("memList"));
    memList->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab types a tab character into the text instead of moving the focus, and a tab is one of the
    // separators the list accepts.
    memList->setTabChangesFocus(false);
    // Codes of eleven digits line up with their quantities after a tab.
    memList->setTabStopDistance(memList->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 14);
    memList->setPlaceholderText(QStringLiteral(
        "Вставьте список (Ctrl+V) или наберите его: в каждой строке код и количество\n"
        "через пробел, табуляцию, \";\" или \",\", например:\n"
        "00000000012  5\n"
        "00000000013;24\n"
        "Строка заголовка (\"Код;Количество\") пропускается."));

    grdPreview = new QTableView(this);
    grdPreview->setObjectName(QStringLiteral("grdPreview"));
    grdPreview->setModel(model_);
    grdPreview->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdPreview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdPreview->setWordWrap(false);
    grdPreview->setAlternatingRowColors(false);
    grdPreview->verticalHeader()->hide();
    grdPreview->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows have a fixed height and are not measured against their contents, so a very long preview
    // lays out quickly.
    grdPreview->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    grdPreview->horizontalHeader()->setHighlightSections(false);
    // This runs after setModel, because the header has sections to resize only once the view has a
    // model.
    FitColumns();

    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->setObjectName(QStringLiteral("splList"));
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(memList);
    splitter->addWidget(grdPreview);
    splitter->setStretchFactor(0, 1);
    // Of any extra height, the preview gets twice as much as the list box.
    splitter->setStretchFactor(1, 2);

    lblSource = new QLabel(this);
    lblSource->setObjectName(QStringLiteral("lblSource"));
    lblSource->setWordWrap(true);
    lblSource->hide();

    // ---- The summary, the progress and the buttons ----
    lblSummary = new QLabel(this);
    lblSummary->setObjectName(QStringLiteral("lblSummary"));
    lblResult = new QLabel(this);
    lblResult->setObjectName(QStringLiteral("lblResult"));
    lblResult->setWordWrap(true);
    lblResult->hide();
    pbWrite = new QProgressBar(this);
    pbWrite->setObjectName(QStringLiteral("pbWrite"));
    pbWrite->setRange(0, 100);
    pbWrite->setMaximumWidth(220);
    pbWrite->hide();
    btnOk = new QPushButton(QStringLiteral("ОК"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    // OK stays disabled until ShowSummary counts at least one found line.
    btnOk->setEnabled(false);
    btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(lblSummary, 1);
    bottom->addWidget(pbWrite);
    bottom->addWidget(btnOk);
    bottom->addWidget(btnCancel);

    auto* column = new QVBoxLayout(this);
    column->addLayout(top);
    column->addWidget(splitter, 1);
    column->addWidget(lblSource);
    column->addWidget(lblResult);
    column->addLayout(bottom);

    resize(860, 580);

    refresh_->setSingleShot(true);
    refresh_->setInterval(kRefreshDelayMs);
    // Each start() restarts the single-shot timer, so a burst of typing refreshes once, 300 ms
    // after the last change. RefreshPreview can raise, so it runs under RunGuarded.
    connect(refresh_, &QTimer::timeout, this, [this] { RunGuarded([this] { RefreshPreview(); }); });
    connect(memList, &QPlainTextEdit::textChanged, this, [this] { TextEdited(); });
    // Only one button of each pair is connected. Switching an exclusive pair toggles both buttons,
    // so this one signal catches the change in either direction.
    connect(rbArticle, &QRadioButton::toggled, this, [this] { KeyChanged(); });
    // A change of mode only matches the entries again. Unlike a change of key, it never reloads
    // the file.
    connect(rbReplace, &QRadioButton::toggled, this, [this] { refresh_->start(); });
    connect(btnFromFile, &QPushButton::clicked, this, [this] { RunGuarded([this] { ChooseFile(); }); });
    connect(btnOk, &QPushButton::clicked, this, [this] { RunGuarded([this] { WriteList(); }); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Stops a pending refresh so that nothing is matched after the dialog has closed.
    connect(this, &QDialog::finished, refresh_, &QTimer::stop);
    ShowSummary();
    memList->setFocus();
}

TQuickOrderForm::~TQuickOrderForm() = default;

TQuickOrderKey TQuickOrderForm::Key() const {
    return rbArticle->isChecked() ? TQuickOrderKey::Article : TQuickOrderKey::Id;
}

TQuickOrderMode TQuickOrderForm::Mode() const {
    return rbReplace->isChecked() ? TQuickOrderMode::Replace : TQuickOrderMode::Add;
}

// A pending refresh is made at once, so the caller sees the text as it is now and not an older
// match. That refresh can raise.
const TQuickOrderPreview& TQuickOrderForm::Preview() {
    if (refresh_->isActive()) RefreshPreview();
    return model_->Preview();
}

void TQuickOrderForm::RefreshPreview() {
    // Stopping the timer first cancels the pending refresh when this method is called directly.
    refresh_->stop();
    std::vector<TQuickOrderEntry> parsed;
    const std::vector<TQuickOrderEntry>* entries = nullptr;
    // While a file's list is loaded, its entries are matched as they were read, which keeps the
    // file's line numbers. Otherwise the text is parsed, with article parsing chosen when the key
    // is Article.
    if (file_) {
        entries = &file_->entries;
    } else {
        const QByteArray text = memList->toPlainText().toUtf8();
        parsed = ParseQuickOrderText(std::string_view(text.constData(), static_cast<size_t>(text.size())),
                                     Key() == TQuickOrderKey::Article);
        entries = &parsed;
    }
    try {
        model_->SetPreview(MatchQuickOrder(dm_, *entries, Key(), Mode()));
    } catch (...) {
        model_->SetPreview({});
        ShowSummary();
        throw;
    }
    ShowSummary();
}

void TQuickOrderForm::TextEdited() {
    // Text set through SetListText neither drops the file list nor starts the timer; the caller of
    // SetListText refreshes on its own.
    if (settingText_) return;
    // The user's own text from now on.
    if (file_) {
        // An edit by the user turns the list into plain text, so from now on every refresh parses
        // memList.
        file_.reset();
        lblSource->hide();
    }
    lblResult->hide();
    refresh_->start();
}

void TQuickOrderForm::KeyChanged() {
    // A table's code field and a title's code column follow the key; when
    // the file cannot be read again, the entries read before are matched.
    if (file_ && RunGuarded([this] { LoadFile(file_->path); })) return;
    refresh_->start();
}

void TQuickOrderForm::ChooseFile() {
    const std::filesystem::path path = ChooseQuickOrderFile(this);
    // An empty path means the dialog was cancelled, and nothing changes.
    if (!path.empty()) LoadFile(path);
}

void TQuickOrderForm::LoadFile(std::filesystem::path path) {
    // The file is read before anything else is touched, so a failed read leaves the previous list,
    // text and labels as they were.
    std::vector<TQuickOrderEntry> entries = ReadQuickOrderFile(path, Key());
    file_ = TFileList{path, std::move(entries)};
    // ShowList writes through SetListText, so the textChanged it triggers does not clear the file_
    // just assigned.
    ShowList(file_->entries);
    lblSource->setText(QStringLiteral("Список из файла ") + Q(path.filename().string()) +
                       QStringLiteral(" (номера строк — строки файла; правка текста делает его "
                                      "новым списком)"));
    lblSource->show();
    lblResult->hide();
    // The preview is refreshed at once rather than after the timer's delay.
    RefreshPreview();
}

// The entries as lines of the list box: code, tab, quantity.
void TQuickOrderForm::ShowList(const std::vector<TQuickOrderEntry>& entries) {
    std::string text;
    size_t size = 0;
    // Each entry adds its code, its quantity, a tab and a newline. For example, code "12" with
    // quantity "5" becomes the five characters "12\t5\n".
    for (const TQuickOrderEntry& entry : entries) size += entry.code.size() + entry.quantity.size() + 2;
    text.reserve(size);
    for (const TQuickOrderEntry& entry : entries) {
        text += entry.code;
        text += '\t';
        text += entry.quantity;
        text += '\n';
    }
    SetListText(Q(text));
}

void TQuickOrderForm::SetListText(const QString& text) {
    settingText_ = true;
    // setPlainText emits textChanged before returning, so the flag is already set when TextEdited
    // runs.
    memList->setPlainText(text);
    settingText_ = false;
}

void TQuickOrderForm::ShowSummary() {
    const TQuickOrderPreview& preview = model_->Preview();
    const int found = preview.FoundLines();
    const int refused = preview.RefusedLines();
    QString text = QStringLiteral("К записи: %1, отклонено: %2").arg(found).arg(refused);
    if (!preview.rows.empty())
        text += QStringLiteral("; строк заказа: %1").arg(preview.rows.size());
    lblSummary->setText(text);
    btnOk->setEnabled(found > 0);
}

void TQuickOrderForm::WriteList() {
    // This is a copy, because the refresh after a partial write replaces the preview held by the
    // model.
    const TQuickOrderPreview preview = Preview();
    const int found = preview.FoundLines();
    const int refused = preview.RefusedLines();
    if (found == 0) {
        // When nothing is found, an empty list simply closes the window, and a list of only
        // refused lines stays open.
        if (preview.lines.empty()) accept();
        return;
    }
    {
        TWriting writing({memList, rbCode, rbArticle, rbAdd, rbReplace, btnFromFile, grdPreview,
                          btnOk, btnCancel});
        pbWrite->setValue(0);
        pbWrite->show();
        struct THide {
            QProgressBar* bar;
            ~THide() { bar->hide(); }
        } hide{pbWrite};
        // Progress text goes to lblSummary, and a later ShowSummary overwrites it.
        TBarProgress progress(*pbWrite, *lblSummary);
        try {
            WriteQuickOrder(dm_, preview, &progress);
        } catch (...) {
            // The write puts back what it wrote (its message says when it
            // could not); the list and its preview stay as they were.
            ShowSummary();
            throw;
        }
    }
    // The count grows only after the write has succeeded, by the number of found lines written in
    // this call.
    linesWritten_ += found;
    if (refused == 0) {
        accept();
        return;
    }
    // Only the refused lines stay, to be corrected or copied back.
    file_.reset();
    lblSource->hide();
    // Setting the text through SetListText keeps TextEdited from starting the timer, because
    // RefreshPreview follows right away.
    SetListText(Q(preview.RefusedText()));
    RefreshPreview();
    lblResult->setText(QStringLiteral("Записано в заказ строк списка: %1. Не записано: %2 — эти "
                                      "строки оставлены в списке.")
                           .arg(found)
                           .arg(refused));
    lblResult->show();
}

void TQuickOrderForm::FitColumns() {
    QHeaderView* header = grdPreview->horizontalHeader();
    const QFontMetrics text(grdPreview->font());
    const QFontMetrics title(header->font());
    // A column's width is the larger of its sample's width and its caption's width plus 8, and 16
    // more on top. For example, a 70 px sample with a 50 px caption gives max(70, 58) + 16 = 86
    // px.
    const auto fit = [&](int column, const QString& sample) {
        const QString caption = model_->headerData(column, Qt::Horizontal).toString();
        header->resizeSection(column, std::max(text.horizontalAdvance(sample),
                                               title.horizontalAdvance(caption) + 8) +
                                          16);
    };
    fit(TQuickOrderPreviewModel::ColLine, QStringLiteral("0000000"));
    fit(TQuickOrderPreviewModel::ColCode, QStringLiteral("00000000000"));
    fit(TQuickOrderPreviewModel::ColQuantity, QStringLiteral("999999"));
    fit(TQuickOrderPreviewModel::ColName, QStringLiteral("Наименование товара средней длины"));
    fit(TQuickOrderPreviewModel::ColPrice, QStringLiteral("99 999.99"));
    fit(TQuickOrderPreviewModel::ColRowQuantity, QStringLiteral("999999"));
    fit(TQuickOrderPreviewModel::ColReason, QStringLiteral("количество больше 999999"));
    // The name column stretches to fill the remaining width, and every section keeps at least 24
    // px.
    header->setSectionResizeMode(TQuickOrderPreviewModel::ColName, QHeaderView::Stretch);
    header->setMinimumSectionSize(24);
}
