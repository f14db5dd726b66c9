// The draw button and the rolling preview. The state lives in the controls:
// idle while the timer is stopped, rolling while it ticks.
#pragma once

class MainWindow;

void drawButtonClicked(MainWindow& window);
// Shows a random undrawn question of any group in the rolling label; writes nothing.
void rollingTick(MainWindow& window);
