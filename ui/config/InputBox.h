#pragma once
// TInputBoxForm and InputBox: a small dialog asking for one text (the new
// name of a dial-up entry, ...): the caption, the prompt above the edit, the
// value (shown as "*" when masked), "&ОК" (default) and "О&тмена".

#include <QDialog>
#include <string>

class QLabel;
class QLineEdit;

class TInputBoxForm : public QDialog {
    Q_OBJECT
public:
    TInputBoxForm(const QString& caption, const QString& prompt, const QString& value, bool mask,
                  QWidget* parent = nullptr);
    QLabel* lblPrompt;
    QLineEdit* edtValue;
};

// True and the edited value in value when closed with OK; value unchanged
// otherwise. Shown through RunModal.
bool InputBox(const std::string& caption, const std::string& prompt, std::string& value,
              bool mask = false, QWidget* parent = nullptr);
