// What the sound module offers: the player of the sound at zero. The program
// itself only knows this interface, so Qt Multimedia and the sound system
// are loaded the first time a countdown is armed, not at every start.
#pragma once

#include "core/contest/AnswerTimer.h"

#include <QtPlugin>

#include <memory>

class Notices;
class QWidget;

class SoundModule {
public:
    virtual ~SoundModule() = default;
    // A player that reports a missing or broken sound file through notices,
    // over noticeParent.
    virtual std::unique_ptr<SoundPlayer> createSound(Notices& notices, QWidget* noticeParent) = 0;
};

#define QUIZDRAW_SOUND_MODULE_IID "quizdraw.SoundModule/1"
Q_DECLARE_INTERFACE(SoundModule, QUIZDRAW_SOUND_MODULE_IID)
