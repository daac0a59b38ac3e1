#pragma once
// TDBComboBox: a combo box bound to a character field. Its items are the
// caller's; a drop-down list writes the chosen item at once, an editable box
// also takes typed text (written when it loses the focus and before the
// record is posted). A value that is no item leaves a drop-down list without
// a selection.

#include <QComboBox>
#include <string>

#include "ui/dbctrls/FieldLink.h"

class TDataSource;

class TDBComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TDBComboBox(QWidget* parent = nullptr);

    void SetDataSource(TDataSource* source) { link_.SetDataSource(source); }
    void SetDataField(const std::string& name) { link_.SetFieldName(name); }
    TField* Field() const { return link_.Field(); }
    TFieldLink& Link() { return link_; }
    // Editable or a drop-down list (the default).
    void SetEditable(bool editable);
    QString Caption;

private:
    void ShowField();
    QString CurrentValue() const;
    TFieldLink link_;
};
