// The group list file, the group chooser and the status line.
#pragma once

#include "core/GroupListFile.h"

#include <QString>
#include <QStringList>

class QComboBox;
class QLabel;
struct QuestionBank;

// Program directory + /data/组别列表.txt.
QString groupListFilePath();
// The file's text and how it was encoded; the empty text when it is missing.
DecodedText readGroupListFile();

// Fills the chooser from the group list file; nothing is chosen afterwards.
void fillGroups(QComboBox& 组合框1);
// The chosen item becomes currentGroup, is counted, and the status line shows both counts.
void groupChosen(QuestionBank& bank, const QComboBox& 组合框1, QLabel& 透明标签2);
// Recounts after a draw; the recount already excludes the question just drawn.
void refreshStatusAfterDraw(QuestionBank& bank, QLabel& 透明标签2);
