#pragma once
// TBrowserForm: the preview of a supplier's HTML message. A text browser under
// a toolbar: "Размер" (five text sizes), "Сохранить", "Печать", "Закрыть".
// A message never reaches the network: remote pictures are not fetched and a
// clicked link opens in the desktop's browser (mail links in the mail
// program). A page in Windows-1251 without a charset and a page in UTF-8 both
// show right.

#include <filesystem>
#include <functional>

#include <QDialog>
#include <QTextBrowser>
#include <QUrl>

class QToolButton;
class QMenu;

// The browser that fetches local pictures beside the message only.
class TMessageBrowser : public QTextBrowser {
    Q_OBJECT
public:
    using QTextBrowser::QTextBrowser;
    QVariant loadResource(int type, const QUrl& name) override;
};

class TBrowserForm : public QDialog {
    Q_OBJECT
public:
    explicit TBrowserForm(QWidget* parent = nullptr);

    // Shows the page of the file (its bytes decoded as above); raises the
    // system's error text when it cannot be read.
    void Navigate(const std::filesystem::path& path);

    // Text size 0 ("Самый мелкий") to 4 ("Самый крупный"); 2 at start.
    int TextSize() const { return textSize_; }
    void SetTextSize(int level);

    TMessageBrowser* Browser() const { return browser_; }
    QToolButton* ZoomButton() const { return btnZoom_; }
    QMenu* ZoomMenu() const { return mnuZoom_; }
    const std::filesystem::path& Path() const { return path_; }

    // Saves the page as it came (its own bytes) under path.
    void SaveTo(const std::filesystem::path& path) const;

    // Where a clicked link goes (the desktop's browser; tests record it).
    using TLinkHandler = std::function<void(const QUrl&)>;
    static TLinkHandler SetLinkHandler(TLinkHandler handler);

private:
    void LinkClicked(const QUrl& url);

    TMessageBrowser* browser_;
    QToolButton* btnZoom_;
    QMenu* mnuZoom_;
    std::filesystem::path path_;
    qreal basePointSize_;
    int textSize_ = 2;
};

// Opens the HTML preview on the file, modally.
void ShowHtml(QWidget* parent, const std::filesystem::path& path);
