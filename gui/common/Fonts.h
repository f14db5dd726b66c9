// Fonts: the Chinese face names the layouts use, and sizes in points whose
// pixel height at 96 dots per inch governs, whatever the screen reports.
#pragma once

class QFont;
class QWidget;
class QString;

// Maps "宋体" to an installed CJK serif face and "黑体" to a CJK sans face,
// and makes the CJK sans face the default, the dialog font of a Chinese desktop.
void installChineseFonts();

int pointsToPixels(int points);
int pixelsToPoints(int pixels);
QFont chineseFont(const QString& face, int points);
// The font size of a control in points, as the display settings give it.
int fontPoints(const QWidget* widget);
