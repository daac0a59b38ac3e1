#include "ui/common/NumberText.h"

#include <QLocale>
#include <QRegularExpression>

namespace {

const QLocale& Russian() {
    static const QLocale locale(QLocale::Russian, QLocale::Russia);
    return locale;
}

// A number the tables write: an optional minus, digits, an optional point
// and digits after it.
const QRegularExpression& PlainNumber() {
    static const QRegularExpression pattern(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?$"));
    return pattern;
}

}  // namespace

QString NumberText(double value, int decimals) {
    return Russian().toString(value, 'f', decimals);
}

QString LocalNumber(const QString& plain) {
    const QString text = plain.trimmed();
    if (!PlainNumber().match(text).hasMatch()) return plain;
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    const QString whole = point < 0 ? text : text.left(point);
    bool ok = false;
    const qlonglong number = whole.toLongLong(&ok);
    if (!ok) return plain;
    // The whole part grouped; the decimals as written (no rounding).
    QString result = Russian().toString(number);
    if (number == 0 && whole.startsWith(QLatin1Char('-'))) result.prepend(QLatin1Char('-'));
    if (point >= 0) result += Russian().decimalPoint() + text.mid(point + 1);
    return result;
}

QString LocalNumbersIn(const QString& sentence) {
    // Digits with at most one point, standing alone (not part of a date or
    // a version, nor of a word).
    static const QRegularExpression number(
        QStringLiteral("(?<![0-9.,\\w])-?[0-9]+(\\.[0-9]+)?(?![0-9]|\\.[0-9]|\\w)"));
    QString result;
    qsizetype last = 0;
    auto matches = number.globalMatch(sentence);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        result += sentence.mid(last, match.capturedStart() - last);
        result += LocalNumber(match.captured());
        last = match.capturedEnd();
    }
    result += sentence.mid(last);
    return result;
}
