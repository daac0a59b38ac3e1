/*
 * Keeps one process-wide runner behind RunModal; while that runner is empty, dialogs fall back to
 * exec.
 */
#include "ui/config/ModalRunner.h"

#include <QDialog>
#include <utility>

namespace {

// A function-local static, built on first use.
TModalRunner& Runner() {
    static TModalRunner runner;
    return runner;
}

}  // namespace

int RunModal(QDialog& dialog) {
    if (Runner()) return Runner()(dialog);
    return dialog.exec();
}

TModalRunner SetModalRunner(TModalRunner runner) {
    // The previous runner is returned so that the caller can put it back.
    return std::exchange(Runner(), std::move(runner));
}
