/*
 * Turns race times and durations in milliseconds into display text, and typed text back into
 * milliseconds. Typed input is checked step by step, and the first check that fails returns a
 * message with no time set. A list of times is split and passed piece by piece through the
 * single-time parser, so both accept the same forms and report the same errors.
 */
#include "board/race_time_text.h"

#include <QRegularExpression>
#include <QStringList>

namespace board {

// Integer division does the cutting: 83456 ms becomes 8345 hundredths and shows as 01:23,45.
QString race_time_text(int32_t after_start_ms) {
    const int32_t cs = after_start_ms / 10;
    const auto two = [](int32_t v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    return QStringLiteral("%1:%2,%3").arg(two(cs / 6000), two(cs / 100 % 60), two(cs % 100));
}

QString seconds_text(int32_t ms) {
    // Padding to three digits keeps 50 ms at 0,05; for whole seconds the zeros are all stripped
    // and the comma goes with them.
    QString digits = QString::number(ms % 1000, 10).rightJustified(3, QLatin1Char('0'));
    while (digits.endsWith(QLatin1Char('0'))) digits.chop(1);
    const QString whole = QString::number(ms / 1000);
    return (digits.isEmpty() ? whole : whole + QLatin1Char(',') + digits) + QStringLiteral(" с");
}

TypedTime parse_race_time(const QString& typed) {
    TypedTime out;
    const QString text = typed.trimmed();
    const QString example = QStringLiteral("мм:сс или мм:сс,сс, например 12:34,56");
    if (text.isEmpty()) {
        out.error = QStringLiteral("Введите время пересечения: ") + example + QLatin1Char('.');
        return out;
    }
    if (text.startsWith(QLatin1Char('-'))) {
        out.error = QStringLiteral("Время гонки не бывает отрицательным: «%1».").arg(text);
        return out;
    }
    // Any number of decimals passes here, so that a third one gets its own message below.
    static const QRegularExpression form(QStringLiteral("^(\\d{1,3}):(\\d{2})(?:[,.](\\d+))?$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch()) {
        out.error = QStringLiteral("Время не понято: «%1». Пишите %2.").arg(text, example);
        return out;
    }
    const int32_t minutes = m.captured(1).toInt();
    const int32_t seconds = m.captured(2).toInt();
    const QString fraction = m.captured(3);
    if (seconds > 59) {
        out.error = QStringLiteral("Секунд в минуте не больше 59: «%1».").arg(text);
        return out;
    }
    if (fraction.size() > 2) {
        out.error = QStringLiteral("Время вводится до сотых секунды: «%1».").arg(text);
        return out;
    }
    // Padding on the right makes ",5" mean 50 hundredths, not 5.
    const int32_t hundredths =
        fraction.isEmpty() ? 0 : fraction.leftJustified(2, QLatin1Char('0')).toInt();
    out.after_start_ms = (minutes * 60 + seconds) * 1000 + hundredths * 10;
    return out;
}

TypedTimes parse_race_times(const QString& text) {
    TypedTimes out;
    static const QRegularExpression apart(QStringLiteral("[;\\s]+"));
    const QStringList parts = text.split(apart, Qt::SkipEmptyParts);
    if (parts.isEmpty()) {
        out.error = parse_race_time(QString()).error;
        return out;
    }
    for (const QString& part : parts) {
        const TypedTime one = parse_race_time(part);
        if (!one.after_start_ms) {
            // Drops the times already read, so one bad piece voids the whole list.
            out.after_start_ms.clear();
            out.error = one.error;
            return out;
        }
        out.after_start_ms.push_back(*one.after_start_ms);
    }
    return out;
}

}  // namespace board
