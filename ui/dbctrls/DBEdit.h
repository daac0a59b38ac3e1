#pragma once
// TDBEdit: a one-line editor bound to a field. It shows the field's text,
// follows record moves, takes at most as many characters as a character
// field holds, and hands the typed text to the field when it loses the focus
// and before the record is posted.

#include <QLineEdit>
#include <string>

#include "ui/dbctrls/FieldLink.h"

class TDataSource;

class TDBEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TDBEdit(QWidget* parent = nullptr);

    void SetDataSource(TDataSource* source) { link_.SetDataSource(source); }
    void SetDataField(const std::string& name) { link_.SetFieldName(name); }
    TField* Field() const { return link_.Field(); }
    TFieldLink& Link() { return link_; }
    // The name in messages (the label beside the editor).
    QString Caption;

private:
    void ShowField();
    TFieldLink link_;
};
