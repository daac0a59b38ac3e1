/*
 * Each literal node writes itself back out as expression text. Text goes between delimiters it
 * does not contain, numbers are written in fixed form with their decimals, and dates are written
 * as a short date in braces.
 */
#include "engine/expr/ExpLiterals.h"

#include "engine/text/DbfDate.h"
#include "engine/expr/ExpNumberFormat.h"

void TExpTextLit::Render(std::string& out) const {
    // Double quotes unless the text holds one; there is no escape character.
    char open = '"', close = '"';
    // A double quote in the text switches to single quotes, and text holding both kinds of quote
    // uses brackets.
    if (text_.find('"') != std::string::npos) {
        if (text_.find('\'') == std::string::npos)
            open = close = '\'';
        else
            open = '[', close = ']';
    }
    out += open;
    out += text_;
    out += close;
}

void TExpNumLit::Render(std::string& out) const {
    // If ExpAppendFixed reports failure, a single "0" is written.
    if (!ExpAppendFixed(out, value_, decimals_)) out += '0';
}

void TExpDateLit::Render(std::string& out) const {
    out += '{';
    // An empty date renders as "{}".
    if (julian_ != TDbfDate::kEmpty) out += TDbfDate::ToShortDate(julian_);
    out += '}';
}
