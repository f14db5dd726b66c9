#include "gui/common/Fonts.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QWidget>

#include <cmath>

namespace {
#ifdef Q_OS_WIN
// Windows' own Chinese faces. 宋体 and 黑体 are its SimSun and SimHei, so the
// substitutes below only count where those are missing: then a CJK face the
// user installed, if any, rather than whatever face Windows falls back on.
constexpr char kSansFace[] = "Microsoft YaHei";
constexpr char kSerifFace[] = "SimSun";
constexpr char kInstalledSans[] = "Noto Sans CJK SC";
constexpr char kInstalledSerif[] = "Noto Serif CJK SC";
#else
constexpr char kSansFace[] = "Noto Sans CJK SC";
constexpr char kSerifFace[] = "Noto Serif CJK SC";
#endif
}

void installChineseFonts()
{
    const QString fallback = QStringLiteral("Droid Sans Fallback");
#ifdef Q_OS_WIN
    QFont::insertSubstitutions(QStringLiteral("宋体"),
                               {QString::fromLatin1(kSerifFace), QString::fromLatin1(kInstalledSerif), fallback});
    QFont::insertSubstitutions(QStringLiteral("黑体"),
                               {QString::fromLatin1(kSansFace), QString::fromLatin1(kInstalledSans), fallback});
    QFont::insertSubstitutions(QString::fromLatin1(kSansFace), {QString::fromLatin1(kInstalledSans), fallback});
#else
    QFont::insertSubstitutions(QStringLiteral("宋体"), {QString::fromLatin1(kSerifFace), fallback});
    QFont::insertSubstitutions(QStringLiteral("黑体"), {QString::fromLatin1(kSansFace), fallback});
#endif
    QFont dialogFont(QString::fromLatin1(kSansFace));
    dialogFont.setPixelSize(12);
    QApplication::setFont(dialogFont);
}

int pointsToPixels(int points)
{
    return int(std::lround(points * 96.0 / 72.0));
}

int pixelsToPoints(int pixels)
{
    return int(std::lround(pixels * 72.0 / 96.0));
}

namespace {

// The face itself where the system has it (Windows' SimSun and SimHei), else
// its first substitute that is installed. Asked for a face it lacks, Qt first
// sorts every installed font as fallbacks for it, a few milliseconds for each
// face and script, and only then tries the substitutes; the first paint
// waited for that.
QString installedFace(const QString& face)
{
    if (QFontDatabase::hasFamily(face))
        return face;
    for (const QString& substitute : QFont::substitutes(face))
        if (QFontDatabase::hasFamily(substitute))
            return substitute;
    return face;
}

} // namespace

QFont chineseFont(const QString& face, int points)
{
    QFont font(installedFace(face));
    font.setPixelSize(pointsToPixels(points));
    return font;
}

int fontPoints(const QWidget* widget)
{
    return pixelsToPoints(widget->font().pixelSize());
}
