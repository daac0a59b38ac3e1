#include "exchange/Utf8Locale.h"

#include <initializer_list>

namespace {

// Character classes and conversions of UTF-8, everything else of "C" (numbers
// keep the "." whatever the user's locale says). Made once, never freed.
locale_t Utf8Locale() {
    static const locale_t locale = [] {
        for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
            if (locale_t made = newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(0)))
                return made;
        }
        return static_cast<locale_t>(0);
    }();
    return locale;
}

}  // namespace

TUtf8LocaleScope::TUtf8LocaleScope() {
    if (locale_t locale = Utf8Locale()) previous_ = uselocale(locale);
}

TUtf8LocaleScope::~TUtf8LocaleScope() {
    if (previous_) uselocale(previous_);
}

bool TUtf8LocaleScope::Available() {
    return Utf8Locale() != static_cast<locale_t>(0);
}
