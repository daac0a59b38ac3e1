#pragma once
// The incremental find panel of a search grid: a small frame with one edit
// showing the text typed so far. It never takes the focus (the grid keeps it
// and feeds the keys), and it lies on the window that holds the grid, so it
// may reach over the grid's borders.

#include <QFrame>

class QLineEdit;

class TFindPanel : public QFrame {
    Q_OBJECT

public:
    explicit TFindPanel(QWidget* parent = nullptr);

    QLineEdit* Edit() const { return edit_; }
    QString Text() const;
    void SetText(const QString& text);
    void SetFindFont(const QFont& font);
    // The edit's height as its font makes it.
    int EditHeight() const;
    // Places the panel (in its parent's coordinates) with the given width;
    // the edit fills it but for a margin of 2.
    void Place(int left, int top, int width);

private:
    QLineEdit* edit_;
};
