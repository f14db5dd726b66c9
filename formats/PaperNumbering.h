// The text of one number of an automatic list, in the formats word
// processors offer; the names are Word's (numbering.xml numFmt).
#pragma once

#include <QString>

// decimal 3, upperLetter C, lowerRoman iii, chineseCounting 三 and the like;
// an unknown format counts in decimal.
QString formatListNumber(int value, const QString& format);
