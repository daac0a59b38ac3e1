/*
 * Implements the shared non-modal find dialog and the text test used for its searches. A single
 * instance sits behind a QPointer in a function-local static: Instance makes it on demand, while
 * Existing only looks at it. Attach records the grid to search. The Find next button reads the
 * widgets into a TGridFindOptions and hands it to that grid's FindNext under RunGuarded. Because
 * the QPointer clears itself when its object is destroyed, both the dialog and the target are
 * checked before use.
 */
#include "ui/grid/GridFindDialog.h"

#include "ui/common/YoLetter.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "ui/common/Guard.h"

namespace {

// Word characters for the whole-word test are letters and digits of any script plus the
// underscore.
bool WordCharacter(QChar c) {
    return c.isLetterOrNumber() || c == u'_';
}

QPointer<TGridFindDialog>& SharedDialog() {
    static QPointer<TGridFindDialog> dialog;
    return dialog;
}

}  // namespace

bool FindTextMatches(const QString& found, const QString& wanted, bool matchCase, bool wholeWord) {
    // An empty pattern never matches, even with wholeWord off.
    if (wanted.isEmpty()) return false;
    // "ё" and "е" are one letter to the reader (the length stays).
    const QString text = WithYoAsYe(found), what = WithYoAsYe(wanted);
    const Qt::CaseSensitivity sensitivity = matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    qsizetype from = 0;
    while (true) {
        // Occurrences are tried in turn; a hit that fails the whole-word test resumes one
        // character past its start. For example, "cat" as a whole word in "cats cat" fails at 0
        // (followed by "s") and succeeds at 5, where the end reaches the text's size.
        const qsizetype at = text.indexOf(what, from, sensitivity);
        if (at < 0) return false;
        if (!wholeWord) return true;
        const qsizetype end = at + what.size();
        // Either end of the text counts as a boundary, so a match at the very start or end passes
        // on that side.
        const bool startOk = at == 0 || !WordCharacter(text.at(at - 1));
        const bool endOk = end >= text.size() || !WordCharacter(text.at(end));
        if (startOk && endOk) return true;
        from = at + 1;
    }
}

TGridFindDialog& TGridFindDialog::Instance() {
    QPointer<TGridFindDialog>& dialog = SharedDialog();
    if (!dialog) {
        // Made without a parent, so no window owns it; once it is deleted the QPointer reads null
        // and the next call makes a fresh dialog.
        dialog = new TGridFindDialog();
        // Freed with the application.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, dialog, &QObject::deleteLater);
    }
    return *dialog;
}

TGridFindDialog* TGridFindDialog::Existing() {
    return SharedDialog().data();
}

TGridFindDialog::TGridFindDialog(QWidget* parent)
    : QDialog(parent),
      edtFind_(new QLineEdit(this)),
      cbMatchCase_(new QCheckBox(QStringLiteral("С учетом регистра"), this)),
      cbWholeWord_(new QCheckBox(QStringLiteral("Только слово целиком"), this)),
      rbUp_(new QRadioButton(QStringLiteral("Вверх"), this)),
      rbDown_(new QRadioButton(QStringLiteral("Вниз"), this)) {
    setObjectName(QStringLiteral("FindDialog"));
    setWindowTitle(QStringLiteral("Найти"));
    // Non-modal, so the grids stay usable while it is open.
    setModal(false);
    edtFind_->setObjectName(QStringLiteral("edtFind"));
    // Searching down is the starting direction.
    rbDown_->setChecked(true);

    auto* findNext = new QPushButton(QStringLiteral("Найти далее"), this);
    findNext->setObjectName(QStringLiteral("btnFindNext"));
    // As the default button it is pressed by Enter in the pattern edit.
    findNext->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Отмена"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));

    auto* textRow = new QHBoxLayout;
    textRow->addWidget(new QLabel(QStringLiteral("Образец:"), this));
    textRow->addWidget(edtFind_);
    auto* direction = new QGroupBox(QStringLiteral("Направление"), this);
    auto* directionLayout = new QHBoxLayout(direction);
    directionLayout->addWidget(rbUp_);
    directionLayout->addWidget(rbDown_);
    auto* options = new QVBoxLayout;
    options->addWidget(cbMatchCase_);
    options->addWidget(cbWholeWord_);
    auto* optionsRow = new QHBoxLayout;
    optionsRow->addLayout(options);
    optionsRow->addWidget(direction);
    auto* left = new QVBoxLayout;
    left->addLayout(textRow);
    left->addLayout(optionsRow);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(findNext);
    buttons->addWidget(cancel);
    buttons->addStretch();
    auto* main = new QHBoxLayout(this);
    main->addLayout(left);
    main->addLayout(buttons);

    connect(findNext, &QPushButton::clicked, this, [this] { FindNext(); });
    // Cancel only rejects (hides) the dialog; the pattern and options stay for its next use.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TGridFindDialog::Attach(TSearchDBGrid* grid) {
    // Only a guarded reference is kept; the previous grid is not told that it was replaced.
    target_ = grid;
}

TGridFindOptions TGridFindDialog::Options() const {
    TGridFindOptions options;
    options.text = edtFind_->text();
    options.matchCase = cbMatchCase_->isChecked();
    options.wholeWord = cbWholeWord_->isChecked();
    options.down = rbDown_->isChecked();
    return options;
}

// The two direction buttons are exclusive, so checking one clears the other.
void TGridFindDialog::SetOptions(const TGridFindOptions& options) {
    edtFind_->setText(options.text);
    cbMatchCase_->setChecked(options.matchCase);
    cbWholeWord_->setChecked(options.wholeWord);
    (options.down ? rbDown_ : rbUp_)->setChecked(true);
}

void TGridFindDialog::FindNext() {
    // No live target, no search; a destroyed grid reads as null here.
    if (!target_) return;
    const TGridFindOptions options = Options();
    // The target is read once into a plain pointer for the lambda; an exception from the grid's
    // search ends in RunGuarded's reporting instead of leaving the slot.
    TSearchDBGrid* grid = target_;
    RunGuarded([&] { grid->FindNext(options); });
}
