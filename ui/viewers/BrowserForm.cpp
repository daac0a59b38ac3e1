/*
 * Shows an HTML file in a dialog whose browser loads only local resources and sends every clicked
 * link through one shared handler. Navigate reads the file, remembers its path, and points the
 * base URL and search path at its folder. SaveTo writes the remembered file's bytes out again. The
 * text size is a level from 0 to 4 that scales the font size taken at construction.
 */
#include "ui/viewers/BrowserForm.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <fstream>
#include <iterator>

#include "common/Exceptions.h"
#include "ui/common/Guard.h"
#include "ui/export/TargetFile.h"
#include "ui/report/ReportTemplate.h"

namespace fs = std::filesystem;

namespace {

// Menu captions and font factors for levels 0 to 4, read by the same index: level 3 is "Крупный"
// at 1.25 times the base size.
const char* const kSizeNames[] = {"Самый мелкий", "Мелкий", "Средний", "Крупный",
                                  "Самый крупный"};
const qreal kSizeFactors[] = {0.7, 0.85, 1.0, 1.25, 1.5};

// One handler for all forms, held in a function-local static. It starts empty, and an empty
// handler sends links to the desktop.
TBrowserForm::TLinkHandler& LinkHandler() {
    static TBrowserForm::TLinkHandler handler;
    return handler;
}

// Reads the whole file in binary, so the bytes reach the decoder or the saved copy unchanged. When
// opening fails, the error carries errno, or ENOENT if errno is zero.
std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) RaiseOSError(errno ? errno : ENOENT, path.string());
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

QVariant TMessageBrowser::loadResource(int type, const QUrl& name) {
    // Only what lies on this computer: a message cannot make the program
    // reach a server (or tell it that the message was read).
    const QString scheme = name.scheme().toLower();
    // A relative name has no scheme, so it passes on to be resolved against the base URL and
    // search paths. Any scheme other than file or qrc yields an empty QVariant, so nothing is
    // loaded.
    if (!scheme.isEmpty() && scheme != "file" && scheme != "qrc") return {};
    return QTextBrowser::loadResource(type, name);
}

TBrowserForm::TBrowserForm(QWidget* parent) : QDialog(parent) {
    setObjectName("TBrowserForm");
    setWindowTitle("Предварительный просмотр");
    setMinimumWidth(150);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(900, 650);

    browser_ = new TMessageBrowser(this);
    browser_->setObjectName("WebBrowser");
    // With link opening off, a click does not navigate the browser; it only emits anchorClicked,
    // which LinkClicked handles.
    browser_->setOpenLinks(false);
    browser_->setOpenExternalLinks(false);
    connect(browser_, &QTextBrowser::anchorClicked, this,
            [this](const QUrl& url) { RunGuarded([&] { LinkClicked(url); }); });
    basePointSize_ = browser_->document()->defaultFont().pointSizeF();
    // pointSizeF gives -1 when the font is sized in pixels, so 10 points becomes the base for the
    // factors.
    if (basePointSize_ <= 0) basePointSize_ = 10;

    auto* toolbar = new QToolBar(this);
    toolbar->setIconSize(QSize(32, 32));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);

    mnuZoom_ = new QMenu(this);
    mnuZoom_->setObjectName("mnuZoom");
    for (int level = 0; level < 5; ++level) {
        QAction* item = mnuZoom_->addAction(kSizeNames[level]);
        item->setCheckable(true);
        connect(item, &QAction::triggered, this, [this, level] { SetTextSize(level); });
    }
    btnZoom_ = new QToolButton(this);
    btnZoom_->setObjectName("btnZoom");
    btnZoom_->setText("Размер");
    btnZoom_->setToolTip("Размер шрифта");
    btnZoom_->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    btnZoom_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    btnZoom_->setMenu(mnuZoom_);
    btnZoom_->setPopupMode(QToolButton::InstantPopup);
    toolbar->addWidget(btnZoom_);

    QAction* save = toolbar->addAction(style()->standardIcon(QStyle::SP_DialogSaveButton), "Сохранить");
    save->setObjectName("btnSave");
    save->setToolTip("Сохранить");
    connect(save, &QAction::triggered, this, [this] {
        RunGuarded([&] {
            const QString file = QFileDialog::getSaveFileName(
                this, "Сохранить", QString::fromStdString(path_.filename().string()),
                "Страница HTML (*.htm *.html);;Все файлы (*)");
            if (!file.isEmpty()) SaveTo(file.toStdString());
        });
    });
    QAction* print = toolbar->addAction(style()->standardIcon(QStyle::SP_FileIcon), "Печать");
    print->setObjectName("btnPrint");
    print->setToolTip("Печать");
    connect(print, &QAction::triggered, this, [this] {
        RunGuarded([&] {
            QPrinter printer(QPrinter::HighResolution);
            QPrintDialog dialog(&printer, this);
            if (dialog.exec() == QDialog::Accepted) browser_->print(&printer);
        });
    });
    QAction* close = toolbar->addAction(style()->standardIcon(QStyle::SP_DialogCloseButton), "Закрыть");
    close->setObjectName("btnClose");
    close->setToolTip("Закрыть");
    connect(close, &QAction::triggered, this, &QDialog::accept);
    for (QToolButton* button : toolbar->findChildren<QToolButton*>()) button->setMinimumHeight(52);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar);
    layout->addWidget(browser_, 1);
    // This call comes after the menu exists, since SetTextSize checks the menu's items; level 2
    // keeps the base size.
    SetTextSize(2);
}

void TBrowserForm::Navigate(const fs::path& path) {
    // The file is read and decoded before path_ changes, so path_ is set only after reading has
    // returned.
    const std::string text = HtmlBytesToUtf8(ReadBytes(path));
    path_ = path;
    const fs::path folder = fs::absolute(path).parent_path();
    // The trailing slash keeps the folder as the base: for folder /m, "pic.png" resolves to
    // /m/pic.png, while without it the last part would be replaced, giving /pic.png.
    browser_->document()->setBaseUrl(
        QUrl::fromLocalFile(QString::fromStdString(folder.string()) + "/"));
    browser_->setSearchPaths({QString::fromStdString(folder.string())});
    browser_->setHtml(QString::fromStdString(text));
}

void TBrowserForm::SetTextSize(int level) {
    if (level < 0 || level > 4) return;
    textSize_ = level;
    QFont font = browser_->document()->defaultFont();
    // For a base of 10 points, level 0 gives 7 points and level 4 gives 15.
    font.setPointSizeF(basePointSize_ * kSizeFactors[level]);
    browser_->document()->setDefaultFont(font);
    const auto items = mnuZoom_->actions();
    for (int i = 0; i < items.size(); ++i) items[i]->setChecked(i == level);
}

void TBrowserForm::SaveTo(const fs::path& path) const {
    TTargetFile target(path);
    // The bytes are read again from path_, so the file is written as it came, not as the text the
    // browser holds.
    target.WriteAll(ReadBytes(path_));
    target.Commit();
}

TBrowserForm::TLinkHandler TBrowserForm::SetLinkHandler(TLinkHandler handler) {
    // Returns the handler it replaces, so a caller can put it back afterwards.
    TLinkHandler previous = std::move(LinkHandler());
    LinkHandler() = std::move(handler);
    return previous;
}

void TBrowserForm::LinkClicked(const QUrl& url) {
    // An anchor inside the page scrolls to it.
    if (url.isRelative() && url.path().isEmpty() && url.hasFragment()) {
        browser_->scrollToAnchor(url.fragment());
        return;
    }
    // Relative links resolve against the base URL set in Navigate, which is the message's own
    // folder.
    const QUrl target = url.isRelative() ? browser_->document()->baseUrl().resolved(url) : url;
    if (LinkHandler())
        LinkHandler()(target);
    else
        QDesktopServices::openUrl(target);
}

void ShowHtml(QWidget* parent, const fs::path& path) {
    TBrowserForm form(parent);
    form.Navigate(path);
    form.setWindowState(form.windowState() | Qt::WindowMaximized);
    form.exec();
}
