// The help and the README name the program's commands, menus, keys and
// windows as the program has them: every «name» of a help page is a caption
// the program shows, every menu named is a menu of the main window (and
// every menu path one it has), every key is a shortcut of the action table
// (or one of the few keys every window knows), and a key given beside a
// command is that command's own.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QToolBar>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "tests/ui/main/MainWindowFixture.h"
#include "ui/main/ActionTable.h"
#include "ui/viewers/HelpForm.h"

namespace fs = std::filesystem;

namespace {

// The source root is two levels above the test data folder; ui/ and README.md are looked up there.
const fs::path kSource = fs::path(MIRVAK_TEST_DATA).parent_path().parent_path();

// Reads a whole file as UTF-8. A file that cannot be opened gives an empty string, which the
// README test refuses with its ASSERT.
QString Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return QString::fromStdString(text.str());
}

// Drops '&' mnemonic markers and collapses whitespace, so "&Open  price " becomes "Open price",
// the way help pages write the caption.
QString Plain(QString text) {
    text.remove(QLatin1Char('&'));
    return text.simplified();
}

// Builds the string from the view's size rather than a terminating null, so a view of part of a
// string converts correctly.
QString Q(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// What the program shows, gathered from the main window itself and from the
// texts of the windows' sources.
struct TVocabulary {
    std::set<QString> captions;                       // any caption or text of a window
    std::set<QString> menus;                          // menus of the main window, at any depth
    std::map<QString, std::set<QString>> menuItems;   // menu -> its items
    // A multimap because one caption may appear in several table rows with different shortcuts.
    // Actions with no shortcut are kept with an empty key, so IsAction also knows them.
    std::multimap<QString, QString> actionKeys;       // action caption -> shortcut
    std::set<QString> keys;                           // every shortcut of the action table

    // Strips any run of trailing dots and ellipsis characters, then accepts the text as written,
    // bare, or with three dots; "Export…" thus matches a caption "Export..." or "Export".
    bool Shows(const QString& text) const {
        QString bare = text;
        while (bare.endsWith(QLatin1Char('.')) || bare.endsWith(QChar(0x2026))) bare.chop(1);
        return captions.count(text) || captions.count(bare) || captions.count(bare + QStringLiteral("..."));
    }
    // Tries the caption as written, without a trailing "...", and with one. It is true if any of
    // these spellings has the given key among its shortcuts; only three ASCII dots are stripped
    // here.
    bool KeyOf(const QString& caption, const QString& key) const {
        QString bare = caption;
        if (bare.endsWith(QStringLiteral("..."))) bare.chop(3);
        for (const QString& name : {caption, bare, bare + QStringLiteral("...")}) {
            const auto [from, to] = actionKeys.equal_range(name);
            for (auto it = from; it != to; ++it)
                if (it->second == key) return true;
        }
        return false;
    }
    // Uses the same three spellings as KeyOf, asking only whether any action has that caption.
    bool IsAction(const QString& caption) const {
        QString bare = caption;
        if (bare.endsWith(QStringLiteral("..."))) bare.chop(3);
        return actionKeys.count(caption) || actionKeys.count(bare) || actionKeys.count(bare + QStringLiteral("..."));
    }
};

// Items are filed under the cleaned title of the menu holding them, so two menus with one title
// share an item set. Submenus recurse and add their own title as both a menu and a caption.
void AddMenu(TVocabulary& words, QMenu* menu) {
    const QString title = Plain(menu->title());
    words.menus.insert(title);
    words.captions.insert(title);
    for (QAction* action : menu->actions()) {
        if (action->isSeparator()) continue;
        words.menuItems[title].insert(Plain(action->text()));
        if (action->menu()) AddMenu(words, action->menu());
    }
}

TVocabulary Gather(TMainForm& window) {
    TVocabulary words;
    for (const TActionSpec& spec : MainActionTable()) {
        words.captions.insert(Q(spec.caption));
        words.actionKeys.emplace(Q(spec.caption), Q(spec.shortcut));
        if (!spec.shortcut.empty()) words.keys.insert(Q(spec.shortcut));
    }
    // Top-level entries of the menu bar count as captions whether or not they open a menu.
    for (QAction* item : window.menuBar()->actions()) {
        words.captions.insert(Plain(item->text()));
        if (item->menu()) AddMenu(words, item->menu());
        else words.menus.insert(Plain(item->text()));  // a command of the bar itself
    }
    for (QToolBar* bar : window.findChildren<QToolBar*>())
        for (QAbstractButton* button : bar->findChildren<QAbstractButton*>()) words.captions.insert(Plain(button->text()));
    // The filter combo is found by object name; without it this step is skipped.
    if (auto* filters = window.findChild<QComboBox*>(QStringLiteral("cbFilter")))
        for (int i = 0; i < filters->count(); ++i) words.captions.insert(Plain(filters->itemText(i)));
    // The other windows' captions, buttons and labels: the texts of their sources.
    static const QRegularExpression literal(QStringLiteral("\"((?:[^\"\\\\\\n]|\\\\.)*)\""));
    // The literal pattern takes each double-quoted string, escapes included, and stores its body
    // with the escapes as written. recursive_directory_iterator throws if the ui folder is
    // missing.
    for (const auto& entry : fs::recursive_directory_iterator(kSource / "ui")) {
        if (entry.path().extension() != ".cpp") continue;
        const QString text = Read(entry.path());
        for (auto it = literal.globalMatch(text); it.hasNext();) words.captions.insert(Plain(it.next().captured(1)));
    }
    return words;
}

// Keys every window knows, beside the action table's.
bool CommonKey(const QString& key) {
    // Compared as written, so only these exact spellings pass.
    return key == QStringLiteral("Ctrl+V") || key == QStringLiteral("Ctrl+C") || key == QStringLiteral("F1");
}

int Line(const QString& text, qsizetype at) { return static_cast<int>(text.left(at).count(QLatin1Char('\n'))) + 1; }

class THelpTruth : public ::testing::Test {
protected:
    // Each test opens the main window and gathers its vocabulary afresh. The menu count guards
    // that a real window was built before any text is checked against it.
    void SetUp() override {
        window_ = &fixture_.Open();
        words_ = Gather(*window_);
        ASSERT_GT(words_.menus.size(), 5u);
    }
    TMainWindowFixture fixture_{50};
    TMainForm* window_ = nullptr;
    TVocabulary words_;
};

// The help pages: the resource's files.
std::map<QString, QString> HelpPages() {
    HelpPageUrl(QStringLiteral("index.html"));  // registers the resource
    std::map<QString, QString> pages;
    // Only .html files directly in :/help are listed; a page that fails to open is left out
    // without notice.
    for (const QString& name : QDir(QStringLiteral(":/help")).entryList({QStringLiteral("*.html")})) {
        QFile file(QStringLiteral(":/help/") + name);
        if (file.open(QIODevice::ReadOnly)) pages[name] = QString::fromUtf8(file.readAll());
    }
    return pages;
}

}  // namespace

TEST_F(THelpTruth, HelpPagesNameWhatTheProgramHas) {
    const std::map<QString, QString> pages = HelpPages();
    // Stops early when the pages are not there, since the loops below would then check nothing.
    ASSERT_GE(pages.size(), 10u) << "a page per window and the keys";
    // The patterns read help HTML: any «caption», a caption after the word меню, a «menu» → «item»
    // pair, a kbd key, a caption followed by its key in parentheses, and a table row whose first
    // cell is a key and second a caption.
    static const QRegularExpression quoted(QStringLiteral("«([^»]*)»"));
    static const QRegularExpression menu(QStringLiteral("меню\\s+«([^»]*)»"));
    static const QRegularExpression path(QStringLiteral("«([^»]*)»\\s*→\\s*«([^»]*)»"));
    static const QRegularExpression key(QStringLiteral("<kbd>([^<]*)</kbd>"));
    static const QRegularExpression beside(QStringLiteral("«([^»]*)»\\s*\\(<kbd>([^<]*)</kbd>\\)"));
    static const QRegularExpression row(QStringLiteral("<td><kbd>([^<]*)</kbd></td><td>«([^»]*)»"));
    for (const auto& [name, text] : pages) {
        const std::string page = name.toStdString();
        // Every quoted caption must be something the program shows, after whitespace is collapsed;
        // the failure message gives page and line.
        for (auto it = quoted.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            const QString caption = m.captured(1).simplified();
            EXPECT_TRUE(words_.Shows(caption)) << page << ":" << Line(text, m.capturedStart()) << ": «"
                                               << caption.toStdString() << "» is nowhere in the program";
        }
        for (auto it = menu.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            EXPECT_TRUE(words_.menus.count(m.captured(1).simplified()))
                << page << ": no menu «" << m.captured(1).toStdString() << "»";
        }
        for (auto it = path.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            // The first name must be a menu title and the second one of its items. Matches do not
            // overlap, so in a chain «A» → «B» → «C» only the first pair is checked.
            const auto items = words_.menuItems.find(m.captured(1).simplified());
            EXPECT_TRUE(items != words_.menuItems.end() && items->second.count(m.captured(2).simplified()))
                << page << ": no menu path «" << m.captured(1).toStdString() << "» → «" << m.captured(2).toStdString()
                << "»";
        }
        for (auto it = key.globalMatch(text); it.hasNext();) {
            // Keys are compared as written inside kbd, so "Ctrl+S" and "ctrl+s" differ.
            const QString k = it.next().captured(1);
            EXPECT_TRUE(words_.keys.count(k) || CommonKey(k)) << page << ": no shortcut " << k.toStdString();
        }
        for (const QRegularExpression* pair : {&beside, &row}) {
            for (auto it = pair->globalMatch(text); it.hasNext();) {
                const auto m = it.next();
                // The row pattern captures key then caption; the beside pattern captures caption
                // then key.
                const bool keyFirst = pair == &row;
                const QString caption = m.captured(keyFirst ? 2 : 1).simplified();
                const QString k = m.captured(keyFirst ? 1 : 2);
                // Captions that name no action, such as a window or a button, are skipped; only
                // action keys are checked against the table.
                if (!words_.IsAction(caption)) continue;
                EXPECT_TRUE(words_.KeyOf(caption, k))
                    << page << ": " << k.toStdString() << " is not the key of «" << caption.toStdString() << "»";
            }
        }
    }
    // Every page is reachable from the contents, and every key of the table
    // is in the keyboard reference.
    const QString& index = pages.at(QStringLiteral("index.html"));
    for (const auto& [name, text] : pages) {
        if (name == QStringLiteral("index.html")) continue;
        // The link must be written exactly as href="name", with double quotes.
        EXPECT_TRUE(index.contains(QStringLiteral("href=\"") + name + QLatin1Char('"')))
            << name.toStdString() << " is not in the contents";
    }
    // at throws if there is no keys.html, which fails the test.
    const QString& keys = pages.at(QStringLiteral("keys.html"));
    for (const QString& k : words_.keys)
        EXPECT_TRUE(keys.contains(QStringLiteral("<kbd>") + k + QStringLiteral("</kbd>")))
            << k.toStdString() << " is missing from the keyboard reference";
}

TEST_F(THelpTruth, ReadmeNamesKeysAndMenusAsTheProgramHasThem) {
    const QString readme = Read(kSource / "README.md");
    ASSERT_FALSE(readme.isEmpty());
    // A key is one or more Ctrl/Alt/Shift modifiers joined by "+" and ending in an F-key of one or
    // two digits or in one uppercase letter or digit, or else a bare F-key. "Ctrl+Shift+S" matches
    // whole; "Ctrl+s" does not match at all.
    static const QRegularExpression key(
        QStringLiteral("\\b((?:Ctrl|Alt|Shift)\\+(?:(?:Ctrl|Alt|Shift)\\+)*(?:F\\d{1,2}|[A-Z0-9])|F\\d{1,2})\\b"));
    // Matches a key in parentheses followed by a quoted caption, with optional ** bold and comma,
    // as in (**Ctrl+P**, "Print"); captionThenKey matches "Print" (Ctrl+P) and "Print" (Ctrl+P, ….
    static const QRegularExpression keyThenCaption(QStringLiteral(
        "\\((?:\\*\\*)?((?:Ctrl|Alt|Shift)\\+[A-Za-z0-9+]+|F\\d{1,2})(?:\\*\\*)?,?\\s+\"([^\"]+)\""));
    static const QRegularExpression captionThenKey(
        QStringLiteral("\"([^\"]+)\"\\s*\\(((?:Ctrl|Alt|Shift)\\+[A-Za-z0-9+]+|F\\d{1,2})[,)]"));
    // Either an arrow character or "->" joins a menu to its item.
    static const QRegularExpression path(QStringLiteral("\"([^\"]+)\"\\s*(?:→|->)\\s*\"([^\"]+)\""));
    static const QRegularExpression menu(QStringLiteral("(?:menu\\s+\"([^\"]+)\"|\"([^\"]+)\"\\s+menu)"));
    for (auto it = key.globalMatch(readme); it.hasNext();) {
        const auto m = it.next();
        EXPECT_TRUE(words_.keys.count(m.captured(1)) || CommonKey(m.captured(1)))
            << "README.md:" << Line(readme, m.capturedStart()) << ": no shortcut " << m.captured(1).toStdString();
    }
    // Unlike the help pages, the README's pairs are not filtered by IsAction, so a caption that
    // names no action fails here.
    for (const QRegularExpression* pair : {&keyThenCaption, &captionThenKey}) {
        for (auto it = pair->globalMatch(readme); it.hasNext();) {
            const auto m = it.next();
            const bool keyFirst = pair == &keyThenCaption;
            const QString caption = m.captured(keyFirst ? 2 : 1);
            const QString k = m.captured(keyFirst ? 1 : 2);
            EXPECT_TRUE(words_.KeyOf(caption, k)) << "README.md:" << Line(readme, m.capturedStart()) << ": "
                                                  << k.toStdString() << " is not the key of \"" << caption.toStdString()
                                                  << "\"";
        }
    }
    for (auto it = path.globalMatch(readme); it.hasNext();) {
        const auto m = it.next();
        const auto items = words_.menuItems.find(m.captured(1));
        EXPECT_TRUE(items != words_.menuItems.end() && items->second.count(m.captured(2)))
            << "README.md:" << Line(readme, m.capturedStart()) << ": no menu path \"" << m.captured(1).toStdString()
            << "\" → \"" << m.captured(2).toStdString() << "\"";
    }
    for (auto it = menu.globalMatch(readme); it.hasNext();) {
        const auto m = it.next();
        // Only one of the two alternatives captures, so the name comes from whichever group is
        // filled.
        const QString name = m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
        EXPECT_TRUE(words_.menus.count(name))
            << "README.md:" << Line(readme, m.capturedStart()) << ": no menu \"" << name.toStdString() << "\"";
    }
}
