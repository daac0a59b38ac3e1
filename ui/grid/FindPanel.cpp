/*
 * A boxed, read-only line edit, hidden at first, that never takes focus and shows find text set
 * from outside. Place sizes the panel to the edit's height plus a 2-pixel border on each side.
 */
#include "ui/grid/FindPanel.h"

#include <QLineEdit>

TFindPanel::TFindPanel(QWidget* parent) : QFrame(parent), edit_(new QLineEdit(this)) {
    setObjectName(QStringLiteral("pnlFind"));
    edit_->setObjectName(QStringLiteral("edtFind"));
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::NoFocus);
    edit_->setFocusPolicy(Qt::NoFocus);
    edit_->setReadOnly(true);
    hide();
}

QString TFindPanel::Text() const {
    return edit_->text();
}

void TFindPanel::SetText(const QString& text) {
    edit_->setText(text);
}

void TFindPanel::SetFindFont(const QFont& font) {
    edit_->setFont(font);
}

int TFindPanel::EditHeight() const {
    return edit_->sizeHint().height();
}

void TFindPanel::Place(int left, int top, int width) {
    const int editHeight = EditHeight();
    setGeometry(left, top, width, editHeight + 4);
    // The width is clamped at 0 for panels narrower than the border.
    edit_->setGeometry(2, 2, std::max(0, width - 4), editHeight);
}
