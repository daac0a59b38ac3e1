// The main menu, the toolbar and the popup menus of its drop-down buttons.
#include <algorithm>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

#include "ui/main/ActionPictures.h"
#include "ui/main/MainForm.h"

namespace {

// Adds a top-level menu to the bar and gives it a Latin-1 object name; a null hint leaves the
// menu's status and tool tips unset.
QMenu* AddMenu(QMenuBar* bar, const char* title, const char* hint, const char* name) {
    QMenu* menu = bar->addMenu(QString::fromUtf8(title));
    menu->setObjectName(QString::fromLatin1(name));
    if (hint) {
        menu->menuAction()->setStatusTip(QString::fromUtf8(hint));
        menu->menuAction()->setToolTip(QString::fromUtf8(hint));
    }
    return menu;
}

}  // namespace

// Every entry is looked up by object name through Action, so the actions must already exist. This
// also fills printMenu_, exportMenu_ and configMenu_; if CreateToolBar ran before it, those
// buttons would get null menus and behave as plain action buttons.
void TMainForm::CreateMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu"));

    QMenu* order = AddMenu(bar, "Заказ", "Работа с заказами", "itmOrder");
    order->addAction(Action("actStartExchange"));
    order->addAction(Action("actReceive"));
    order->addAction(Action("actSend"));
    order->addSeparator();
    order->addAction(Action("actNewOrder"));
    order->addAction(Action("actOpenOrder"));
    order->addAction(Action("actComments"));
    order->addAction(Action("actQuickOrder"));
    order->addAction(Action("actCloseOrder"));
    order->addSeparator();
    // This submenu lives only in the main menu; the toolbar's print button uses the separate
    // PrintMenu popup built below.
    QMenu* print = order->addMenu(QStringLiteral("Печать"));
    print->setObjectName(QStringLiteral("itmPrint"));
    print->menuAction()->setStatusTip(QStringLiteral("Печать заказа"));
    print->setIcon(ActionPicture(3));
    print->addAction(Action("actPrintOrder"));
    print->addAction(Action("actPrintPriceList"));
    print->addAction(Action("actPrintMessage"));
    QMenu* exportMenu = order->addMenu(QStringLiteral("Экспорт"));
    exportMenu->setObjectName(QStringLiteral("itmExport"));
    exportMenu->setIcon(ActionPicture(10));
    exportMenu->addAction(Action("actExportOrder"));
    exportMenu->addAction(Action("actExportPrice"));
    order->addSeparator();
    order->addAction(Action("actSelectClient"));
    order->addSeparator();
    QMenu* filter = order->addMenu(QStringLiteral("Отбор"));
    filter->setObjectName(QStringLiteral("itmFilter"));
    filter->addAction(Action("actFilterAll"));
    filter->addAction(Action("actFilterOrder"));
    filter->addAction(Action("actFilterName"));

    // "Архив" and "Выход" are command items of the bar itself: words without
    // pictures, running the actions (whose shortcuts stay theirs alone).
    const auto command = [this, bar](const char* caption, const char* hint, const char* actionName) {
        auto* item = new QAction(QString::fromUtf8(caption), bar);
        // actionName + 3 skips the "act" prefix, so "actArchive" becomes the object name
        // "itmArchive"; each name passed here is assumed to start with those three letters.
        item->setObjectName(QStringLiteral("itm") + QString::fromLatin1(actionName + 3));
        item->setStatusTip(QString::fromUtf8(hint));
        // Clicking the item triggers the real action, so the action's one handler runs whether the
        // command comes from the bar, the toolbar or a shortcut.
        connect(item, &QAction::triggered, Action(actionName), &QAction::trigger);
        bar->addAction(item);
    };
    // Items appear on the bar in the order they are added: Order, Archive, Settings, Help, Exit.
    command("Архив", "Работа с архивом заявок", "actArchive");
    QMenu* config = AddMenu(bar, "Настройка", "Настройка программы", "itmConfig");
    config->addAction(Action("actClientConfig"));
    config->addAction(Action("actGlobalConfig"));
    QMenu* help = AddMenu(bar, "Помощь", "Помошь она и есть помошь", "itmHelp");
    help->addAction(Action("actHelpContent"));
    help->addSeparator();
    help->addAction(Action("actHelpAbout"));
    command("Выход", "Выход из программы", "actExit");

    // Popup menus of the drop-down toolbar buttons; the first entry is the
    // default one (bold).
    const auto popup = [this](const char* name, std::initializer_list<const char*> entries) {
        // Parented to the window, so Qt deletes each popup along with it.
        auto* menu = new QMenu(this);
        menu->setObjectName(QString::fromLatin1(name));
        for (const char* entry : entries) menu->addAction(Action(entry));
        // The default comes from the first of entries, so every call passes at least one name.
        menu->setDefaultAction(Action(*entries.begin()));
        return menu;
    };
    printMenu_ = popup("PrintMenu", {"actPrintOrder", "actPrintPriceList", "actPrintMessage"});
    exportMenu_ = popup("ExportMenu", {"actExportOrder", "actExportPrice"});
    configMenu_ = popup("ConfigMenu", {"actClientConfig", "actGlobalConfig"});
}

void TMainForm::CreateToolBar() {
    toolBar_ = addToolBar(QStringLiteral("ToolBar"));
    toolBar_->setObjectName(QStringLiteral("ToolBar"));
    toolBar_->setMovable(false);
    toolBar_->setFloatable(false);
    toolBar_->setIconSize(QSize(32, 32));
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // Without this, right-clicking the toolbar would open QMainWindow's menu for showing and
    // hiding toolbars, and the toolbar could be hidden.
    toolBar_->setContextMenuPolicy(Qt::PreventContextMenu);

    const auto button = [this](const char* actionName, const char* caption = nullptr,
                               QMenu* menu = nullptr) {
        QAction* action = Action(actionName);
        auto* tool = new QToolButton(toolBar_);
        // The same prefix rule as the bar's items applies: "actReceive" becomes "btnReceive".
        tool->setObjectName(QStringLiteral("btn") + QString::fromLatin1(actionName + 3));
        tool->setAutoRaise(true);
        // Mouse only: the keyboard stays in the grid, and Space or Enter
        // meant for it never runs a toolbar command.
        tool->setFocusPolicy(Qt::NoFocus);
        tool->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        tool->setIconSize(QSize(32, 32));
        tool->setMinimumSize(65, 52);
        if (menu) {
            // The body runs the action, the arrow opens the menu; the button
            // keeps its own caption.
            tool->setPopupMode(QToolButton::MenuButtonPopup);
            tool->setMenu(menu);
            tool->setText(QString::fromUtf8(caption));
            // setDefaultAction would overwrite the caption with the action's text, so a button
            // with a menu copies the icon, tip and enabled state by hand. The changed connection
            // below keeps the enabled state in step when the enabling rule turns the action on or
            // off.
            tool->setIcon(action->icon());
            tool->setToolTip(action->toolTip());
            tool->setEnabled(action->isEnabled());
            connect(tool, &QToolButton::clicked, action, &QAction::trigger);
            connect(action, &QAction::changed, tool,
                    [tool, action] { tool->setEnabled(action->isEnabled()); });
        } else {
            tool->setDefaultAction(action);
        }
        // Wide enough for the whole caption: a button's text is never cut
        // in the middle of a word ("Отп…ить"); a narrow window moves whole
        // buttons into the toolbar's overflow menu instead.
        const int arrow = menu ? tool->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, tool) : 0;
        // The width is text advance + 16 + arrow, and never less than 65. A 40 px caption with no
        // arrow gives max(65, 56) = 65. A 70 px caption beside a 12 px arrow gives 98.
        tool->setMinimumWidth(std::max(65, tool->fontMetrics().horizontalAdvance(tool->text()) + 16 + arrow));
        toolBar_->addWidget(tool);
    };
    button("actReceive");
    button("actSend");
    toolBar_->addSeparator();
    button("actNewOrder");
    button("actOpenOrder");
    button("actComments");
    toolBar_->addSeparator();
    // Only the three drop-down buttons pass their own caption. The other buttons show their
    // action's text through setDefaultAction.
    button("actPrintOrder", "Печать", printMenu_);
    button("actExportOrder", "Экспорт", exportMenu_);
    toolBar_->addSeparator();
    button("actArchive");
    // The button's body runs actConfig; its arrow offers the client and global settings actions
    // from configMenu_.
    button("actConfig", "Настройка", configMenu_);
    button("actHelpContent");
    toolBar_->addSeparator();
    button("actExit");
}
