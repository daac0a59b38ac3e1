#pragma once
// One guard for every action, slot and event handler of the windows: a failure
// never crosses a Qt event boundary. The message of a failure is shown in the
// standard error box (caption: the application title, stop icon); the silent
// abort after a Cancel shows nothing. The window stays usable either way.

#include <exception>
#include <utility>

// Shows the failure held by the current exception (call inside a catch block).
void ShowCurrentFailure(std::exception_ptr failure);

// Runs work; returns false when it failed or was aborted.
template <class Work>
bool RunGuarded(Work&& work) {
    try {
        std::forward<Work>(work)();
        return true;
    } catch (...) {
        ShowCurrentFailure(std::current_exception());
        return false;
    }
}
