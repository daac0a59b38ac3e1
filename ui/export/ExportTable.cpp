/*
 * ExportTable checks the dataset, ChooseExportFile asks for a name, and ExportTableTo picks the
 * writer by extension, runs it under a progress dialog and reports the count. The chooser and the
 * last chosen file are function-local statics shared by every call. As a result, a test's chooser
 * stays in force until it is replaced, and the dialog reopens in the previous folder.
 */
#include "ui/export/ExportTable.h"

#include <QFileDialog>
#include <QFileInfo>

#include "common/Exceptions.h"
#include "common/MessageBox.h"
#include "engine/data/DbfDataSet.h"
#include "ui/export/ExportDbf.h"
#include "ui/export/ExportProgressDialog.h"
#include "ui/export/ExportXlsx.h"

namespace fs = std::filesystem;

namespace {

TExportFileChooser& Chooser() {
    static TExportFileChooser chooser;
    return chooser;
}

QString& LastFile() {
    static QString file;
    return file;
}

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    return text;
}

}  // namespace

QString ExportFileFilter() {
    const QStringList parts = QString::fromUtf8(kExportFileTypes.data(),
                                                static_cast<qsizetype>(kExportFileTypes.size()))
                                  .split('|');
    QStringList filters;
    // Keeps only the captions, which already carry their masks: "A (*.xlsx)|*.xlsx|B
    // (*.dbf)|*.dbf" gives "A (*.xlsx);;B (*.dbf)". An unpaired last part is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) filters << parts[i];
    return filters.join(";;");
}

TExportFileChooser SetExportFileChooser(TExportFileChooser chooser) {
    // Returns the previous chooser so a test can put it back; setting an empty chooser brings the
    // dialog back.
    TExportFileChooser previous = std::move(Chooser());
    Chooser() = std::move(chooser);
    return previous;
}

fs::path ChooseExportFile(QWidget* parent) {
    // A chooser replaces the dialog entirely and does not update the remembered file.
    if (Chooser()) return Chooser()(parent);
    QFileDialog dialog(parent, QString::fromUtf8(kExportDialogCaption.data(),
                                                 static_cast<qsizetype>(kExportDialogCaption.size())));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(ExportFileFilter());
    dialog.setDefaultSuffix("xlsx");
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    if (!LastFile().isEmpty()) dialog.setDirectory(QFileInfo(LastFile()).absolutePath());
    // The default suffix follows the chosen type.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
        dialog.setDefaultSuffix(filter.contains("*.dbf") ? "dbf" : "xlsx");
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    LastFile() = dialog.selectedFiles().first();
    return LastFile().toStdString();
}

int ExportTableTo(QWidget* parent, TDataSet& dataSet, const std::vector<TExportColumn>& columns,
                  const std::string& filterField, fs::path file) {
    // ASCII upper-casing lets ".Xls" or ".XLSX" match. Any extension other than ".xlsx" after the
    // rewrite goes to the DBF writer, which needs an engine table.
    std::string ext = Upper(file.extension().string());
    if (ext == ".XLS") {
        file.replace_extension(".xlsx");
        ext = ".XLSX";
    }
    int count = 0;
    if (ext == ".XLSX") {
        TExportProgressDialog progress("Экспорт таблицы в MS Excel", parent);
        count = ExportToExcel(dataSet, columns, file, filterField, &progress);
    } else {
        auto* table = dynamic_cast<TDbfDataSet*>(&dataSet);
        if (!table) throw Exception("Неверный тип экспортируемой таблицы");
        TExportProgressDialog progress("Экспорт таблицы", parent);
        count = ExportToDbf(*table, file, filterField, &progress);
    }
    // Reached only when the writer returned; an exception or a Cancel skips the box.
    ShowMessageBox("Сохранено записей: " + std::to_string(count), MsgBox::IconInformation);
    return count;
}

int ExportTable(QWidget* parent, TDataSet* dataSet, const std::vector<TExportColumn>& columns,
                const std::string& filterField) {
    if (!dataSet) throw Exception("Не задана таблица");
    auto* table = dynamic_cast<TDbfDataSet*>(dataSet);
    if (!table) throw Exception("Неверный тип экспортируемой таблицы");
    // All three checks run before the dialog, so a refused table never asks for a file.
    if (!table->EncryptionKey().empty())
        throw Exception("Нельзя экспортировать шифрованные данные");
    const fs::path file = ChooseExportFile(parent);
    if (file.empty()) return 0;
    return ExportTableTo(parent, *table, columns, filterField, file);
}
