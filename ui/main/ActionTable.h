#pragma once
// Every command of the main window as one row: its object name, caption,
// hint, shortcut, category, picture and the rule that enables it. The menus,
// the toolbar and the tests find the actions by these names.

#include <span>
#include <string_view>

enum class TActionEnabling {
    Always,
    OrderOpen,
    // An order is open and its table is not enciphered.
    OrderOpenPlain,
};

struct TActionSpec {
    std::string_view name;
    std::string_view caption;
    std::string_view hint;      // empty: none
    std::string_view shortcut;  // QKeySequence text, empty: none
    std::string_view category;
    int picture;                // index into the action pictures, -1: none
    TActionEnabling enabling;
};

std::span<const TActionSpec> MainActionTable();
// nullptr for a name not in the table.
const TActionSpec* FindMainAction(std::string_view name);
