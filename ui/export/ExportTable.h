#pragma once
// "Экспорт": a grid's table into a file the user chooses, an Excel workbook
// (".xlsx") or a DBF table (any other extension). The windows call
// ExportTable with the grid's dataset and columns; the function checks the
// table, asks for the file, writes it with a progress window whose "Отмена"
// stops the export (nothing is left under the chosen name), and tells how
// many records were saved.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <QString>

#include "ui/export/ExportColumn.h"

class QWidget;
class TDataSet;

// The file types of the save dialog, in the form "caption|mask|caption|mask".
inline constexpr std::string_view kExportFileTypes =
    "Книги Microsoft Excel (*.xlsx)|*.xlsx|Таблицы DBase (*.dbf)|*.dbf";
inline constexpr std::string_view kExportDialogCaption = "Сохранить таблицу во внешнем файле";

// kExportFileTypes as a Qt file dialog filter ("A (*.xlsx);;B (*.dbf)").
QString ExportFileFilter();

// The save dialog: the caption above, the types above, ".xlsx" added when the
// name has no extension, asking before it overwrites a file, opening in the
// folder of the file chosen last. Empty on Cancel. A test replaces the dialog
// with a chooser of its own (the chooser set before is returned).
using TExportFileChooser = std::function<std::filesystem::path(QWidget* parent)>;
TExportFileChooser SetExportFileChooser(TExportFileChooser chooser);
std::filesystem::path ChooseExportFile(QWidget* parent);

// Exports the rows the dataset shows (without the rows whose filterField is
// 0 when one is named): "Не задана таблица" without a dataset, "Неверный тип
// экспортируемой таблицы" for one that is not an engine table, "Нельзя
// экспортировать шифрованные данные" for a protected one (each before the
// dialog). Cancel in the dialog returns 0 and shows nothing; otherwise the
// information box "Сохранено записей: N" and N is returned.
//   main window "Экспорт" → "Заказ":      ExportTable(this, &dm.hdsOrder, columns, "ORDER")
//   main window "Экспорт" → "Прайс-лист": ExportTable(this, &dm.hdsOrder, columns, "")
//   archive window "Экспорт":             ExportTable(this, &dm.hdsArchiv, columns, "")
int ExportTable(QWidget* parent, TDataSet* dataSet, const std::vector<TExportColumn>& columns,
                const std::string& filterField);

// The same after the dialog, into a chosen file (".xls" becomes ".xlsx").
int ExportTableTo(QWidget* parent, TDataSet& dataSet, const std::vector<TExportColumn>& columns,
                  const std::string& filterField, std::filesystem::path file);
