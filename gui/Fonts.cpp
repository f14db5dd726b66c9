/*
 * Maps two Chinese face names to substitute fonts, sets a 12 px application font, and converts
 * between points and pixels at a fixed 96 dots per inch, whatever the screen's own resolution.
 */
#include "gui/Fonts.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QWidget>

#include <cmath>

namespace {
constexpr char kSansFace[] = "Noto Sans CJK SC";
constexpr char kSerifFace[] = "Noto Serif CJK SC";
}

void installChineseFonts()
{
    QFont::insertSubstitutions(QStringLiteral("宋体"), {QString::fromLatin1(kSerifFace), QStringLiteral("Droid Sans Fallback")});
    QFont::insertSubstitutions(QStringLiteral("黑体"), {QString::fromLatin1(kSansFace), QStringLiteral("Droid Sans Fallback")});
    QFont dialogFont(QString::fromLatin1(kSansFace));
    dialogFont.setPixelSize(12);
    QApplication::setFont(dialogFont);
}

int pointsToPixels(int points)
{
    // 24 points give 32 pixels; 20 points give 26.67, rounded to 27.
    return int(std::lround(points * 96.0 / 72.0));
}

int pixelsToPoints(int pixels)
{
    return int(std::lround(pixels * 72.0 / 96.0));
}

QFont chineseFont(const QString& face, int points)
{
    QFont font(face);
    font.setPixelSize(pointsToPixels(points));
    return font;
}

int fontPoints(const QWidget* widget)
{
    // Needs a font sized in pixels: pixelSize() is -1 for one sized in points.
    return pixelsToPoints(widget->font().pixelSize());
}
