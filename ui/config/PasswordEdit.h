#pragma once
// A password edit that never shows a stored password: it starts with the mask
// "****************" (16 asterisks), shows its text as asterisks, and knows
// whether the user changed it; only a changed edit replaces the stored value
// (clearing it stores an empty password).

#include <QLineEdit>
#include <string>

inline const char* const kPasswordMask = "****************";

class TPasswordEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TPasswordEdit(QWidget* parent = nullptr);
    // Back to the mask, unchanged.
    void ShowMask();
    bool Changed() const { return changed_; }
    std::string Value() const { return text().toStdString(); }

private:
    bool changed_ = false;
};
