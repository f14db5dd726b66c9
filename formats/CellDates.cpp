#include "formats/CellDates.h"

#include <QDate>

#include <cmath>

DateKind dateKindOfBuiltinFormat(int id)
{
    if (id >= 14 && id <= 17)
        return DateKind::Date;
    if ((id >= 18 && id <= 21) || (id >= 45 && id <= 47))
        return DateKind::Time;
    if (id == 22)
        return DateKind::DateTime;
    return DateKind::None;
}

DateKind dateKindOfFormatCode(QStringView code)
{
    bool year = false, month = false, day = false, hour = false, second = false, meridiem = false;
    // Only the first section counts: the others are for negative numbers,
    // zero and text, and a date format has no use for them.
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == u';')
            break;
        if (c == u'"') {
            const qsizetype close = code.indexOf(u'"', i + 1);
            if (close < 0)
                break;
            i = close;
            continue;
        }
        if (c == u'[') {
            // [h], [mm] and [ss] are elapsed time; colours and locales are not.
            const qsizetype close = code.indexOf(u']', i + 1);
            if (close < 0)
                break;
            const QString inside = code.mid(i + 1, close - i - 1).toString().toLower();
            const QChar t = inside.isEmpty() ? QChar() : inside[0];
            if ((t == u'h' || t == u'm' || t == u's') && inside.count(t) == inside.size()) {
                hour = hour || t == u'h';
                // Elapsed minutes are a time, never a month.
                second = second || t == u's' || t == u'm';
            }
            i = close;
            continue;
        }
        if (c == u'\\' || c == u'_' || c == u'*') {
            ++i; // the next character is shown literally or is a fill
            continue;
        }
        if (code.mid(i, 5).compare(u"AM/PM", Qt::CaseInsensitive) == 0
            || code.mid(i, 3).compare(u"A/P", Qt::CaseInsensitive) == 0) {
            meridiem = true;
            i += code.mid(i, 5).compare(u"AM/PM", Qt::CaseInsensitive) == 0 ? 4 : 2;
            continue;
        }
        switch (c.toLower().unicode()) {
        case u'y':
            year = true;
            break;
        case u'm':
            month = true;
            break;
        case u'd':
            day = true;
            break;
        case u'h':
            hour = true;
            break;
        case u's':
            second = true;
            break;
        default:
            break;
        }
    }
    const bool time = hour || second || meridiem;
    // "m" next to hours or seconds means minutes; alone it is the month.
    const bool date = year || day || (month && !time);
    if (date && time)
        return DateKind::DateTime;
    if (date)
        return DateKind::Date;
    if (time)
        return DateKind::Time;
    return DateKind::None;
}

QString serialDateText(double serial, DateKind kind, bool date1904)
{
    if (kind == DateKind::None || !std::isfinite(serial) || serial < 0 || serial >= 2958466)
        return {};
    // Rounded to the second first, so 0.99999999 is the next day's midnight.
    const qint64 seconds = qint64(std::llround(serial * 86400.0));
    const qint64 days = seconds / 86400;
    const qint64 inDay = seconds % 86400;
    const QString time = QStringLiteral("%1:%2:%3")
                             .arg(inDay / 3600, 2, 10, QLatin1Char('0'))
                             .arg(inDay / 60 % 60, 2, 10, QLatin1Char('0'))
                             .arg(inDay % 60, 2, 10, QLatin1Char('0'));
    if (kind == DateKind::Time)
        return time;

    QString date;
    if (date1904) {
        date = QDate(1904, 1, 1).addDays(days).toString(QStringLiteral("yyyy-MM-dd"));
    } else if (days == 0) {
        date = QStringLiteral("1900-01-00"); // how the sheet shows day 0
    } else if (days == 60) {
        date = QStringLiteral("1900-02-29");
    } else {
        // Day 1 is 1900-01-01; from day 61 on, the day that never was is skipped.
        date = QDate(1899, 12, days < 60 ? 31 : 30).addDays(days).toString(QStringLiteral("yyyy-MM-dd"));
    }
    if (date.isEmpty() || date.size() != 10)
        return {};
    return kind == DateKind::Date ? date : date + u' ' + time;
}
