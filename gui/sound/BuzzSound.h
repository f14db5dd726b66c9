// The short buzz when a team wins a buzz-in: built into the program, played
// by the same player as the sound at zero, and silent where that one is
// (sound=0 in the [timer] section).
#pragma once

#include "core/contest/AnswerTimer.h"

#include <QString>

#include <functional>
#include <optional>

class BuzzSound {
public:
    // player: the program's player of the sound at zero; settings: the
    // [timer] section as the file has it now.
    BuzzSound(SoundPlayer& player, std::function<TimerSettings()> settings);

    // The built-in sound, as the player takes it.
    static QString file();
    // A question of a buzz-in group is on screen: takes sound=0 from the
    // file again and loads the player and the sound, so that the winner's
    // buzz does not wait for either.
    void prepare();
    // Starts the buzz and returns at once; it plays on while the windows
    // paint the winner.
    void play();

private:
    SoundPlayer& player_;
    std::function<TimerSettings()> settings_;
    std::optional<bool> silent_; // as of the last prepare()
};
