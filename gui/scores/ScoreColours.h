// The colours the teams' scores are shown in on the audience window: the
// header band's teal, white text, and gold for what the hall should look at.
#pragma once

#include <QColor>

namespace ScoreColours {
inline QColor band()
{
    return QColor(19, 138, 128);
}
inline QColor deepBand()
{
    return QColor(10, 94, 88);
}
inline QColor text()
{
    return QColor(255, 255, 255);
}
inline QColor gold()
{
    return QColor(255, 204, 0);
}
inline QColor onGold()
{
    return QColor(60, 40, 0);
}
// A team out of the contest: grey, its texts still readable but no longer bright.
inline QColor outBand()
{
    return QColor(96, 104, 104);
}
inline QColor outText()
{
    return QColor(196, 200, 200);
}
} // namespace ScoreColours
