#pragma once
// The few texts of Qt's own windows that Qt's Russian translation lacks (the
// file dialogs' "Folder" and "File" types): installed after Qt's translation,
// so that everything else comes from it.

#include <QTranslator>

class TQtMissingTexts : public QTranslator {
    Q_OBJECT
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText, const char* disambiguation,
                      int n) const override;
};
