/*
 * Turns one list number into its text by comparing the format name with the known ones and handing
 * the value to a helper for letters, Roman or Chinese numerals. A value outside a helper's range
 * comes back as plain decimal, so the caller gets text for any int and has no error to check.
 */
#include "formats/PaperNumbering.h"

namespace {

QString letters(int value, char first)
{
    // A..Z, then AA, BB as Word repeats the letter.
    if (value < 1)
        return QString::number(value);
    // 28 gives repeat 2 and offset 1, so BB. The cap of 64 copies keeps a huge value from building
    // a huge string.
    const int repeat = (value - 1) / 26 + 1;
    return QString(std::min(repeat, 64), QChar(first + (value - 1) % 26));
}

QString roman(int value, bool upper)
{
    if (value < 1 || value > 3999)
        return QString::number(value);
    // Falls from large to small with the subtractive pairs in their places, so greedy subtraction
    // works: 1994 takes M, CM, XC, IV.
    static const int values[] = {1000, 900, 500, 400, 100, 90, 50, 40, 10, 9, 5, 4, 1};
    static const char* const digits[] = {"M", "CM", "D", "CD", "C", "XC", "L", "XL", "X", "IX", "V", "IV", "I"};
    QString text;
    for (int i = 0; i < 13; ++i) {
        while (value >= values[i]) {
            text += QLatin1String(digits[i]);
            value -= values[i];
        }
    }
    return upper ? text : text.toLower();
}

// 一 … 九十九, then 一百 and beyond as a Chinese reader says them.
QString chinese(int value, bool legal)
{
    static const QString small = QStringLiteral("零一二三四五六七八九");
    static const QString capital = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
    const QString& d = legal ? capital : small;
    const QString ten = legal ? QStringLiteral("拾") : QStringLiteral("十");
    const QString hundred = legal ? QStringLiteral("佰") : QStringLiteral("百");
    if (value < 1 || value > 999)
        return QString::number(value);
    QString text;
    const int h = value / 100, t = value / 10 % 10, u = value % 10;
    if (h > 0)
        text += d[h] + hundred;
    if (t > 0) {
        // Ten to nineteen drop the leading one: 12 is 十二, but 112 is 一百一十二 and the legal form of
        // 12 is 壹拾贰.
        if (!(h == 0 && t == 1) || legal)
            text += d[t];
        text += ten;
    } else if (h > 0 && u > 0) {
        // A zero marks the skipped tens: 105 is 一百零五, while 100 stays 一百.
        text += d[0];
    }
    if (u > 0)
        text += d[u];
    return text;
}

} // namespace

QString formatListNumber(int value, const QString& format)
{
    if (format == QLatin1String("upperLetter"))
        return letters(value, 'A');
    if (format == QLatin1String("lowerLetter"))
        return letters(value, 'a');
    if (format == QLatin1String("upperRoman"))
        return roman(value, true);
    if (format == QLatin1String("lowerRoman"))
        return roman(value, false);
    if (format == QLatin1String("decimalZero"))
        return value >= 0 && value < 10 ? u'0' + QString::number(value) : QString::number(value);
    if (format == QLatin1String("chineseLegalSimplified"))
        return chinese(value, true);
    // The prefix test also takes longer names such as chineseCountingThousand.
    if (format.startsWith(QLatin1String("chineseCounting")) || format == QLatin1String("ideographDigital")
        || format == QLatin1String("japaneseCounting") || format == QLatin1String("taiwaneseCounting")
        || format == QLatin1String("taiwaneseCountingThousand"))
        return chinese(value, false);
    if (format == QLatin1String("ideographTraditional")) {
        static const QString stems = QStringLiteral("甲乙丙丁戊己庚辛壬癸");
        return value >= 1 && value <= 10 ? QString(stems[value - 1]) : QString::number(value);
    }
    // The circled numbers 1 to 20 are consecutive characters: 20 gives 0x2473, ⑳.
    if (format.startsWith(QLatin1String("decimalEnclosedCircle")))
        return value >= 1 && value <= 20 ? QString(QChar(0x2460 + value - 1)) : QString::number(value);
    if (format == QLatin1String("decimalEnclosedParen"))
        return u'(' + QString::number(value) + u')';
    return QString::number(value);
}
