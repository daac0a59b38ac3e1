#pragma once
// TDBSpinEdit: a number editor with up and down arrows bound to a numeric
// field. The arrows step the position by 1 within [Minimum, Maximum] and write
// it into the field at once; typed text moves the position to the typed
// number and goes to the field as typed (when the editor loses the focus and
// before the record is posted), so a value outside the arrows' range can be
// typed, and text that is no number is refused with a message then.

#include <QAbstractSpinBox>
#include <string>

#include "ui/dbctrls/FieldLink.h"

class TDataSource;

class TDBSpinEdit : public QAbstractSpinBox {
    Q_OBJECT
public:
    explicit TDBSpinEdit(QWidget* parent = nullptr);

    void SetDataSource(TDataSource* source) { link_.SetDataSource(source); }
    void SetDataField(const std::string& name) { link_.SetFieldName(name); }
    TField* Field() const { return link_.Field(); }
    TFieldLink& Link() { return link_; }
    QString Caption;

    // The arrows' range and position (the position starts at start).
    void SetRange(int minimum, int maximum, int start);
    int Minimum() const { return minimum_; }
    int Maximum() const { return maximum_; }
    int Position() const { return position_; }

    void stepBy(int steps) override;
    QValidator::State validate(QString& input, int& pos) const override;

protected:
    StepEnabled stepEnabled() const override;

private:
    void ShowField();
    void FollowText(const QString& text);
    TFieldLink link_;
    int minimum_ = 0;
    int maximum_ = 100;
    int position_ = 0;
};
