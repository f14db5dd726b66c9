// The draw: one undrawn question of the chosen group at random, honouring a
// pending preset, shown and marked drawn; and the preset keys.
#pragma once

class MainWindow;

// A, S and D make the next draw pick among the questions flagged 是否作弊一,
// 二 or 三; F cancels. True when keyCode was one of the four.
bool presetKey(int keyCode);

void drawQuestion(MainWindow& window);
