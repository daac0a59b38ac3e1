/*
 * Wraps each order dialog in a function that builds it on the stack, runs it modally and turns its
 * result into a return value. TDM calls before and after keep the data module's state consistent;
 * ShowArchive narrows the archive to the current client and lifts that range on any exit.
 */
#include "ui/orders/OrderDialogs.h"

#include "common/IniFile.h"
#include "engine/base/Exception.h"
#include "store/DModule.h"
#include "ui/orders/ArhivForm.h"
#include "ui/orders/CommentsForm.h"
#include "ui/orders/SelectClientForm.h"

std::string ChooseOrder(TDM& dm, QWidget* parent, TOpenOrderMode mode) {
    TOpenOrderForm form(dm, mode, parent);
    if (form.exec() != QDialog::Accepted) return {};
    return form.SelectedOrder();
}

bool SelectClient(TDM& dm, QWidget* parent, int& clientId) {
    TSelectClientForm form(dm, clientId, parent);
    // With exactly one client the dialog is not shown and that client, already current, counts as
    // chosen.
    if (form.Count() == 0) return false;
    if (form.Count() > 1 && form.exec() != QDialog::Accepted) return false;
    if (form.ChosenId() != 0) clientId = form.ChosenId();
    return true;
}

bool EditOrderComments(TDM& dm, QWidget* parent) {
    if (dm.CurrentOrder().empty()) throw Exception("Заказ не открыт");
    TIniFile settings(dm.OrderSettingsFile(dm.CurrentOrder()));
    TCommentsForm form(settings.ReadString("Options", "Comments"), parent);
    if (form.exec() != QDialog::Accepted) return false;
    settings.WriteString("Options", "Comments", form.Comment());
    return true;
}

void ShowArchive(TDM& dm, QWidget* parent, const std::filesystem::path& placementFile) {
    dm.PurgeUnsentArchive();
    dm.SetArchiveRange(0);
    struct TClearRange {
        TDM& dm;
        ~TClearRange() {
            // Errors are swallowed, because a destructor that throws while an exception unwinds
            // would end the program.
            try {
                dm.ClearArchiveRange();
            } catch (...) {
            }
        }
    } clear{dm};
    TArhivForm form(dm, placementFile, parent);
    form.exec();
}
