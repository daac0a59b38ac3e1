#pragma once
// The user guide: short Russian pages built into the program (share/help),
// shown in a browser window with "Назад", "Содержание" and "Закрыть". Links
// between the pages stay in the window; other links open in the desktop's
// browser.

#include <QDialog>
#include <QString>

class QTextBrowser;

class THelpForm : public QDialog {
    Q_OBJECT
public:
    explicit THelpForm(const QString& page, QWidget* parent = nullptr);
    QTextBrowser* Browser() const { return browser_; }

private:
    QTextBrowser* browser_;
};

// The page's address inside the program ("qrc:/help/index.html").
QUrl HelpPageUrl(const QString& page);
// "Помощь": the contents, or a page of the guide ("search.html").
void ShowHelp(QWidget* parent, const QString& page = QStringLiteral("index.html"));
// A numbered topic: 5 is the search grid (F1 on the main grid).
void ShowHelpTopic(QWidget* parent, int topic);
// The page of a numbered topic (the contents for an unknown one).
QString HelpTopicPage(int topic);
