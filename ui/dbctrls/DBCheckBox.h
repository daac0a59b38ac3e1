#pragma once
// TDBCheckBox: a check box bound to a field. A click writes the text
// ValueChecked ("True") or ValueUnchecked ("False") into the field at once;
// the box is checked when the field is true (a logical field) or holds
// ValueChecked (any other field).

#include <QCheckBox>
#include <string>

#include "ui/dbctrls/FieldLink.h"

class TDataSource;

class TDBCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit TDBCheckBox(const QString& text, QWidget* parent = nullptr);

    void SetDataSource(TDataSource* source) { link_.SetDataSource(source); }
    void SetDataField(const std::string& name) { link_.SetFieldName(name); }
    TField* Field() const { return link_.Field(); }
    TFieldLink& Link() { return link_; }
    std::string ValueChecked = "True";
    std::string ValueUnchecked = "False";

signals:
    // After a click was written into the field (the rules that follow a box
    // run here, with the field already holding the new value).
    void FieldClicked();

private:
    void ShowField();
    TFieldLink link_;
};
