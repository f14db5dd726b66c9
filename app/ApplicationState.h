// The one record the program keeps between events. Every handler reads and
// writes it directly; it lives from program start to program end.
#pragma once

#include "bank/CurrentQuestion.h"

#include <QString>
#include <array>

struct ApplicationState {
    int presetOne = 0;
    int presetTwo = 0;
    int presetThree = 0;
    int presetOff = 0;
    QString currentGroup;
    int groupTotal = 0;
    int groupUndrawn = 0;
    struct CurrentQuestion CurrentQuestion;
    std::array<QString, 4> optionLines;
};

// Header-only so that every library can reach the record without linking
// the start-up code that owns the program's lifecycle.
inline ApplicationState applicationState;

// Program end: gives back every text the record holds.
inline void releaseApplicationState()
{
    applicationState = ApplicationState{};
}
