#pragma once
// TDBMemo: a multi-line editor bound to a field (a memo field or a long
// character field). Lines are stored separated by CR LF; the text goes to the
// field when the editor loses the focus and before the record is posted.

#include <QPlainTextEdit>
#include <string>

#include "ui/dbctrls/FieldLink.h"

class TDataSource;

class TDBMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TDBMemo(QWidget* parent = nullptr);

    void SetDataSource(TDataSource* source) { link_.SetDataSource(source); }
    void SetDataField(const std::string& name) { link_.SetFieldName(name); }
    TField* Field() const { return link_.Field(); }
    TFieldLink& Link() { return link_; }
    QString Caption;

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    void ShowField();
    TFieldLink link_;
    bool showing_ = false;
};
