#include "formats/CellDates.h"

#include <QDate>
#include <QList>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace {

// The date of a serial day, as the 1900 or 1904 system counts; day 0 and
// the false 29 February 1900 have no QDate and are told apart.
struct SerialDay {
    int year = 0, month = 0, day = 0, weekday = 0; // weekday: 1 Monday .. 7 Sunday
};

bool serialDay(qint64 days, bool date1904, SerialDay* out)
{
    if (date1904) {
        const QDate date = QDate(1904, 1, 1).addDays(days);
        *out = {date.year(), date.month(), date.day(), date.dayOfWeek()};
        return date.isValid();
    }
    // Day 1 (1900-01-01) was a Sunday in the sheet's count, as it is in the calendar.
    if (days == 0) {
        *out = {1900, 1, 0, 6};
        return true;
    }
    if (days == 60) {
        *out = {1900, 2, 29, 3};
        return true;
    }
    // The base dates match those in serialDateText; if only one place changed, the same serial
    // would show different days with and without a code.
    const QDate date = QDate(1899, 12, days < 60 ? 31 : 30).addDays(days);
    *out = {date.year(), date.month(), date.day(), date.dayOfWeek()};
    return date.isValid();
}

// The width is a minimum and cuts nothing off: 9 gives "9" at width 1 and "09" at width 2, and 12
// stays "12" at both.
QString padded(qint64 n, int width)
{
    return QStringLiteral("%1").arg(n, width, 10, QLatin1Char('0'));
}

} // namespace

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

// Collects which fields occur and judges them together at the end, since an m is ambiguous until
// the rest is known. "yyyy-mm-dd hh:mm" gives DateTime, "mm:ss" gives Time, and "0.00" gives None.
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
            // Without a closing quote the rest is literal text, so the scan ends and the fields
            // found so far decide.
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
            // The content must be one letter repeated: [hh] passes, while [Magenta] starts with m
            // but holds other letters and is skipped as a colour.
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
            // The marker is taken whole, or the M of AM/PM would count as a month. The jump is one
            // short of its length because the loop adds the last step.
            i += code.mid(i, 5).compare(u"AM/PM", Qt::CaseInsensitive) == 0 ? 4 : 2;
            continue;
        }
        // aaa and aaaa: the weekday in Chinese.
        if (code.mid(i, 3).compare(u"aaa", Qt::CaseInsensitive) == 0) {
            day = true;
            i += 2;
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

    SerialDay day;
    if (!serialDay(days, date1904, &day))
        return {};
    const QString date = padded(day.year, 4) + u'-' + padded(day.month, 2) + u'-' + padded(day.day, 2);
    // Past the year 9999, as a 1904 count can go, is no date a sheet shows.
    if (date.size() != 10)
        return {};
    return kind == DateKind::Date ? date : date + u' ' + time;
}

// The time formats carry a code because serialDateText would write each of them as hh:mm:ss: five
// past nine under id 20 is 9:05, not 09:05:00.
CellDateFormat builtinDateFormat(int id)
{
    switch (id) {
    case 18:
        return {DateKind::Time, QStringLiteral("h:mm AM/PM")};
    case 19:
        return {DateKind::Time, QStringLiteral("h:mm:ss AM/PM")};
    case 20:
        return {DateKind::Time, QStringLiteral("h:mm")};
    case 21:
        return {DateKind::Time, QStringLiteral("h:mm:ss")};
    case 45:
        return {DateKind::Time, QStringLiteral("mm:ss")};
    case 46:
        return {DateKind::Time, QStringLiteral("[h]:mm:ss")};
    case 47:
        return {DateKind::Time, QStringLiteral("mm:ss.0")};
    default:
        // With no code, the date ids come out in serialDateText's year-first form, and an id that
        // is no date gives an empty text there.
        return {dateKindOfBuiltinFormat(id), QString()};
    }
}

CellDateFormat dateFormatOfCode(QStringView code)
{
    const DateKind kind = dateKindOfFormatCode(code);
    // The code is kept only for a date or time. Otherwise the empty code leads cellDateText to
    // serialDateText, which returns nothing for None.
    return {kind, kind == DateKind::None ? QString() : code.toString()};
}

namespace {

// One piece of a date format code: a field or text shown as it is.
struct DateToken {
    enum Kind { Text, Year, Month, Minute, Day, Weekday, ChineseWeekday, Hour, Second, Elapsed, Meridiem } kind = Text;
    int width = 0;     // letters written: yy or yyyy, m to mmmmm, and so on
    int decimals = 0;  // of a second, from ss.00
    QChar elapsedUnit; // h, m or s of [h], [mm], [ss]
    QString text;      // Text: the text; Meridiem: the code as written (AM/PM, am/pm, A/P, 上午/下午)
};

// The flags hold for the whole code, wherever their marker stands: the AM/PM at the end of "h:mm
// AM/PM" changes the hour before it. So all tokens have to be read before any is written out.
struct DateCode {
    QList<DateToken> tokens;
    bool twelveHours = false;
    bool chinese = false; // a Chinese locale tag: month, weekday and half-day names in Chinese
    // The largest count of decimals in any seconds field; it sets the unit cellDateText rounds to.
    int secondDecimals = 0;
};

bool isChineseLocaleTag(const QString& inside)
{
    // [$-804], [$-0804], [$-404], [$-zh-CN], [$-x-...] after a currency text.
    const qsizetype dash = inside.indexOf(u'-');
    if (!inside.startsWith(u'$') || dash < 0)
        return false;
    const QString tag = inside.mid(dash + 1).toLower();
    bool ok = false;
    // The tag is read as hexadecimal first: 804 and 404 both leave 4 under the mask, while 409
    // leaves 9. A tag like zh-CN is no hex number and falls to the prefix test.
    const uint lcid = tag.toUInt(&ok, 16);
    if (ok)
        return (lcid & 0x3FF) == 0x04; // the language part of the id: Chinese
    return tag.startsWith(QLatin1String("zh"));
}

// The half-day marks a code may write, as long as the one at i; 0 for none.
qsizetype meridiemAt(QStringView code, qsizetype i)
{
    static const std::pair<QStringView, Qt::CaseSensitivity> kSpellings[] = {
        {u"AM/PM", Qt::CaseInsensitive}, {u"A/P", Qt::CaseInsensitive}, {u"上午/下午", Qt::CaseSensitive}};
    for (const auto& [spelling, sensitivity] : kSpellings)
        if (code.mid(i, spelling.size()).compare(spelling, sensitivity) == 0)
            return spelling.size();
    return 0;
}

// The field a run of n of one letter (lower case) stands for; none for a
// letter that is no field, or aa and a, which are text.
std::optional<DateToken> letterField(QChar letter, qsizetype n)
{
    const int width = int(n);
    switch (letter.unicode()) {
    case u'y':
        return DateToken{DateToken::Year, width, 0, {}, {}};
    case u'e': // the year in full, however many letters
        return DateToken{DateToken::Year, 4, 0, {}, {}};
    case u'm':
        return DateToken{DateToken::Month, width, 0, {}, {}};
    case u'd':
        return DateToken{n >= 3 ? DateToken::Weekday : DateToken::Day, width, 0, {}, {}};
    case u'a':
        if (n >= 3)
            return DateToken{DateToken::ChineseWeekday, width, 0, {}, {}};
        return std::nullopt;
    case u'h':
        return DateToken{DateToken::Hour, width, 0, {}, {}};
    default:
        return std::nullopt;
    }
}

DateCode parseDateCode(QStringView code)
{
    DateCode parsed;
    auto text = [&](const QString& t) {
        if (!parsed.tokens.isEmpty() && parsed.tokens.last().kind == DateToken::Text)
            parsed.tokens.last().text += t;
        else
            parsed.tokens.append({DateToken::Text, 0, 0, {}, t});
    };
    auto run = [&](qsizetype at, QChar letter) {
        qsizetype n = 0;
        while (at + n < code.size() && code[at + n].toLower() == letter)
            ++n;
        return n;
    };
    for (qsizetype i = 0; i < code.size();) {
        const QChar c = code[i];
        const QChar lower = c.toLower();
        if (c == u';')
            break; // only the first section: a date is never negative
        if (c == u'"') {
            const qsizetype close = code.indexOf(u'"', i + 1);
            const qsizetype end = close < 0 ? code.size() : close;
            text(code.mid(i + 1, end - i - 1).toString());
            i = end + 1;
            continue;
        }
        if (c == u'\\') {
            if (i + 1 < code.size())
                text(code[i + 1]);
            i += 2;
            continue;
        }
        if (c == u'_') {
            text(QStringLiteral(" ")); // the width of the next character
            i += 2;
            continue;
        }
        if (c == u'*') {
            i += 2; // a fill, which depends on the column's width
            continue;
        }
        if (c == u'[') {
            const qsizetype close = code.indexOf(u']', i + 1);
            const qsizetype end = close < 0 ? code.size() : close;
            const QString inside = code.mid(i + 1, end - i - 1).toString();
            const QString folded = inside.toLower();
            const QChar t = folded.isEmpty() ? QChar() : folded[0];
            if ((t == u'h' || t == u'm' || t == u's') && folded.count(t) == folded.size()) {
                parsed.tokens.append({DateToken::Elapsed, int(folded.size()), 0, t, {}});
            } else if (inside.startsWith(u'$')) {
                parsed.chinese = parsed.chinese || isChineseLocaleTag(inside);
                // A currency or unit text before the locale: shown as written.
                const qsizetype dash = inside.indexOf(u'-');
                text(inside.mid(1, dash < 0 ? -1 : dash - 1));
            }
            // Colours, conditions and calendars show nothing.
            i = end + 1;
            continue;
        }
        if (const qsizetype n = meridiemAt(code, i); n > 0) {
            parsed.tokens.append({DateToken::Meridiem, 0, 0, {}, code.mid(i, n).toString()});
            parsed.twelveHours = true;
            i += n;
            continue;
        }
        // A run of one field's letters: yyyy, mmm, dd, aaaa, hh.
        if (const qsizetype n = run(i, lower); n > 0) {
            if (const std::optional<DateToken> field = letterField(lower, n)) {
                parsed.tokens.append(*field);
                i += n;
                continue;
            }
        }
        if (lower == u's') {
            const qsizetype n = run(i, u's');
            DateToken second{DateToken::Second, int(n), 0, {}, {}};
            i += n;
            // ss.00: hundredths of a second.
            if (i + 1 < code.size() && code[i] == u'.' && code[i + 1] == u'0') {
                qsizetype zeros = 0;
                while (i + 1 + zeros < code.size() && code[i + 1 + zeros] == u'0')
                    ++zeros;
                second.decimals = int(std::min<qsizetype>(zeros, 3));
                parsed.secondDecimals = std::max(parsed.secondDecimals, second.decimals);
                i += 1 + zeros;
            }
            parsed.tokens.append(second);
            continue;
        }
        text(c);
        ++i;
    }
    // An m right after hours or right before seconds is minutes, with only
    // text in between.
    for (qsizetype k = 0; k < parsed.tokens.size(); ++k) {
        DateToken& token = parsed.tokens[k];
        if (token.kind != DateToken::Month || token.width > 2)
            continue;
        qsizetype before = k - 1;
        while (before >= 0 && parsed.tokens[before].kind == DateToken::Text)
            --before;
        qsizetype after = k + 1;
        while (after < parsed.tokens.size() && parsed.tokens[after].kind == DateToken::Text)
            ++after;
        const bool afterHours = before >= 0
                             && (parsed.tokens[before].kind == DateToken::Hour
                                 || (parsed.tokens[before].kind == DateToken::Elapsed
                                     && parsed.tokens[before].elapsedUnit == u'h'));
        const bool beforeSeconds = after < parsed.tokens.size() && parsed.tokens[after].kind == DateToken::Second;
        if (afterHours || beforeSeconds)
            token.kind = DateToken::Minute;
    }
    return parsed;
}

} // namespace

QString cellDateText(double serial, const CellDateFormat& format, bool date1904)
{
    if (format.code.isEmpty())
        return serialDateText(serial, format.kind, date1904);
    if (format.kind == DateKind::None || !std::isfinite(serial) || serial < 0 || serial >= 2958466)
        return {};
    const DateCode code = parseDateCode(format.code);
    // Rounded to what the code shows of a second, so 0.99999999 is the next day's midnight.
    qint64 scale = 1;
    for (int i = 0; i < code.secondDecimals; ++i)
        scale *= 10;
    const qint64 ticks = qint64(std::llround(serial * 86400.0 * double(scale)));
    const qint64 seconds = ticks / scale;
    const qint64 fraction = ticks % scale;
    const qint64 days = seconds / 86400;
    const qint64 inDay = seconds % 86400;
    SerialDay day;
    if (!serialDay(days, date1904, &day))
        return {};
    const qint64 hour = inDay / 3600;
    static const char16_t* const kChineseMonths[] = {u"一月", u"二月", u"三月", u"四月", u"五月",   u"六月",
                                                     u"七月", u"八月", u"九月", u"十月", u"十一月", u"十二月"};
    static const char16_t* const kChineseDays[] = {u"一", u"二", u"三", u"四", u"五", u"六", u"日"};
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    QString out;
    for (const DateToken& token : code.tokens) {
        switch (token.kind) {
        case DateToken::Text:
            out += token.text;
            break;
        case DateToken::Year:
            out += token.width <= 2 ? padded(day.year % 100, 2) : padded(day.year, 4);
            break;
        case DateToken::Month:
            if (token.width <= 2)
                out += padded(day.month, token.width);
            else if (code.chinese)
                out += QString::fromUtf16(kChineseMonths[day.month - 1]);
            else if (token.width == 3)
                out += english.monthName(day.month, QLocale::ShortFormat);
            else if (token.width == 4)
                out += english.monthName(day.month, QLocale::LongFormat);
            else
                out += english.monthName(day.month, QLocale::NarrowFormat);
            break;
        case DateToken::Minute:
            out += padded(inDay / 60 % 60, std::min(token.width, 2));
            break;
        case DateToken::Day:
            out += padded(day.day, std::min(token.width, 2));
            break;
        case DateToken::Weekday:
            if (code.chinese)
                out += (token.width == 3 ? QStringLiteral("周") : QStringLiteral("星期"))
                     + QString::fromUtf16(kChineseDays[day.weekday - 1]);
            else
                out += english.dayName(day.weekday, token.width == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
            break;
        case DateToken::ChineseWeekday:
            out += (token.width == 3 ? QString() : QStringLiteral("星期")) + QString::fromUtf16(kChineseDays[day.weekday - 1]);
            break;
        case DateToken::Hour: {
            qint64 shown = hour;
            if (code.twelveHours) {
                shown = hour % 12;
                if (shown == 0)
                    shown = 12;
            }
            out += padded(shown, std::min(token.width, 2));
            break;
        }
        case DateToken::Second:
            out += padded(inDay % 60, std::min(token.width, 2));
            if (token.decimals > 0) {
                const QString digits = padded(fraction, code.secondDecimals);
                out += u'.' + digits.left(token.decimals);
            }
            break;
        case DateToken::Elapsed: {
            const qint64 total = token.elapsedUnit == u'h' ? seconds / 3600 : token.elapsedUnit == u'm' ? seconds / 60 : seconds;
            out += padded(total, token.width);
            break;
        }
        case DateToken::Meridiem: {
            const bool pm = hour >= 12;
            if (token.text == u"上午/下午" || code.chinese)
                out += pm ? QStringLiteral("下午") : QStringLiteral("上午");
            else if (token.text.size() == 3) // A/P: the letter as the code writes it
                out += pm ? token.text.at(2) : token.text.at(0);
            else
                out += token.text.at(0).isLower() ? (pm ? QStringLiteral("pm") : QStringLiteral("am"))
                                                  : (pm ? QStringLiteral("PM") : QStringLiteral("AM"));
            break;
        }
        }
    }
    return out;
}
