/*
 * Passes single display settings to and from the INI functions as plain text, without checking
 * them. Numbers are judged separately: isValidDisplaySize refuses doubtful text, while textToInt
 * makes an int of whatever it gets.
 */
#include "core/files/DisplaySettingsFile.h"

#include <algorithm>
#include <climits>

QString readDisplaySettingText(const QString& path, const QString& key)
{
    return readIniValue(path, kDisplaySection, key);
}

bool writeDisplaySetting(const QString& path, const QString& key, const QString& text, QString* error)
{
    return writeIniValues(path, kDisplaySection, {{key, text}}, error);
}

const IniValues& shippedDisplaySizes()
{
    static const IniValues sizes{{QStringLiteral("q"), QStringLiteral("24")},   {QStringLiteral("1a"), QStringLiteral("72")},
                                 {QStringLiteral("1h"), QStringLiteral("180")}, {QStringLiteral("1w"), QStringLiteral("320")},
                                 {QStringLiteral("2a"), QStringLiteral("28")},  {QStringLiteral("2h"), QStringLiteral("300")},
                                 {QStringLiteral("2w"), QStringLiteral("760")}};
    return sizes;
}

bool isValidDisplaySize(const QString& text)
{
    const QString digits = text.trimmed();
    // Four digits at most keep toInt from overflowing; leading zeros count, so "0024" passes as 24
    // but "00024" is refused.
    if (digits.isEmpty() || digits.size() > 4)
        return false;
    // Only ASCII digits pass, so a sign, a decimal point or an inner space is refused.
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    const int value = digits.toInt();
    return value >= 1 && value <= 2000;
}

// Reads the leading number and ignores what follows: " -12px" gives -12, and text without leading
// digits gives 0.
int textToInt(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i) {
        value = value * 10 + (text[i].unicode() - '0');
        // The cap is one above INT_MAX so that "-2147483648" still reaches INT_MIN; the final
        // clamp brings a positive 2147483648 down to 2147483647.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1; // keeps clamping without overflowing
    }
    if (negative)
        value = -value;
    return int(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

SectionValues contestTitleValues(const ContestTitle& title)
{
    return {kTitleSection,
            {{QStringLiteral("text"), title.text.trimmed()}, {QStringLiteral("size"), QString::number(title.size)}}};
}
