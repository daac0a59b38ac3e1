#include "ui/common/Guard.h"

#include "common/Exceptions.h"
#include "common/MessageBox.h"
#include "common/SystemErrorText.h"

void ShowCurrentFailure(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const EAbort&) {
        // The user cancelled: nothing to say.
    } catch (const std::exception& e) {
        try {
            ShowErrorBox(FailureText(e));
        } catch (...) {
            // A box that cannot be shown must not take the window down.
        }
    } catch (...) {
        try {
            ShowErrorBox("Unknown error");
        } catch (...) {
        }
    }
}
