/*
 * Shows the guide pages, compiled in as a Qt resource, in a modal browser dialog. Page addresses
 * are qrc:/help/ plus a file name, and each HelpPageUrl call registers the resource first.
 * Numbered topics map to fixed file names.
 */
#include "ui/viewers/HelpForm.h"

#include <QDesktopServices>
#include <QTextBrowser>
#include <QToolBar>
#include <QVBoxLayout>

// The pages are a resource of the static library: it is registered by hand.
static void InitHelpResource() {
    Q_INIT_RESOURCE(help);
}

QUrl HelpPageUrl(const QString& page) {
    InitHelpResource();
    return QUrl("qrc:/help/" + page);
}

QString HelpTopicPage(int topic) {
    switch (topic) {
    case 1: return "price.html";
    case 2: return "order.html";
    case 3: return "send.html";
    case 4: return "archive.html";
    case 5: return "search.html";
    // Any other topic, such as 0 or 6, falls back to the contents page.
    default: return "index.html";
    }
}

THelpForm::THelpForm(const QString& page, QWidget* parent) : QDialog(parent) {
    setObjectName("THelpForm");
    setWindowTitle("Помощь");
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(760, 620);
    browser_ = new QTextBrowser(this);
    browser_->setObjectName("HelpBrowser");
    browser_->setOpenExternalLinks(false);
    browser_->setOpenLinks(false);
    connect(browser_, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        // A relative link resolves against the page shown, so "order.html" on qrc:/help/index.html
        // becomes qrc:/help/order.html and stays in the window. Other schemes go to the desktop.
        const QUrl target = url.isRelative() ? browser_->source().resolved(url) : url;
        if (target.scheme() == "qrc")
            browser_->setSource(target);
        else
            QDesktopServices::openUrl(target);
    });
    auto* toolbar = new QToolBar(this);
    QAction* back = toolbar->addAction("Назад");
    connect(back, &QAction::triggered, browser_, &QTextBrowser::backward);
    connect(browser_, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
    // The button starts disabled because the history is empty; backwardAvailable enables it after
    // the first move between pages.
    back->setEnabled(false);
    QAction* home = toolbar->addAction("Содержание");
    connect(home, &QAction::triggered, this,
            [this] { browser_->setSource(HelpPageUrl("index.html")); });
    QAction* close = toolbar->addAction("Закрыть");
    connect(close, &QAction::triggered, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar);
    layout->addWidget(browser_, 1);
    browser_->setSource(HelpPageUrl(page));
}

void ShowHelp(QWidget* parent, const QString& page) {
    THelpForm form(page, parent);
    form.exec();
}

void ShowHelpTopic(QWidget* parent, int topic) {
    ShowHelp(parent, HelpTopicPage(topic));
}
