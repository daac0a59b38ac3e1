#pragma once
// How the configuration dialogs show the dialogs they open in turn (the client
// editor, the input box, the new-entry dialog, the certificate dialog): by
// default modally (exec). Tests install a runner that fills in the dialog and
// closes it, the "next answer" for windows.

#include <functional>

class QDialog;

using TModalRunner = std::function<int(QDialog&)>;

// Shows the dialog modally through the installed runner; the dialog's result.
int RunModal(QDialog& dialog);
// Installs a runner (an empty one: exec again); returns the previous one.
TModalRunner SetModalRunner(TModalRunner runner);
