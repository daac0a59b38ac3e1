#pragma once
// A UTF-8 character locale for the calling thread while a library that
// converts names through the C locale is at work (libarchive: in the plain "C"
// locale it gives no name that is not ASCII). The locale object is made once
// for the program; the thread's previous locale comes back when the scope ends.

#include <locale.h>

class TUtf8LocaleScope {
public:
    TUtf8LocaleScope();
    ~TUtf8LocaleScope();
    TUtf8LocaleScope(const TUtf8LocaleScope&) = delete;
    TUtf8LocaleScope& operator=(const TUtf8LocaleScope&) = delete;

    // False when the system has no UTF-8 locale at all (nothing was switched).
    static bool Available();

private:
    locale_t previous_ = nullptr;
};
