#pragma once
// The open dialog of "Из файла..." in the quick-order window: lists as CSV or
// text, Excel workbooks (.xlsx) and DBF tables. A test replaces the dialog
// with a chooser of its own (the chooser set before is returned).

#include <filesystem>
#include <functional>

#include <QString>

class QWidget;

// The dialog's filter ("Списки CSV и текст (*.csv *.txt);;...").
QString QuickOrderFileFilter();

using TQuickOrderFileChooser = std::function<std::filesystem::path(QWidget* parent)>;
TQuickOrderFileChooser SetQuickOrderFileChooser(TQuickOrderFileChooser chooser);
// The file chosen; empty on Cancel. Opens in the folder chosen last.
std::filesystem::path ChooseQuickOrderFile(QWidget* parent);
