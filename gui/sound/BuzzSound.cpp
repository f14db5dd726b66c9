#include "gui/sound/BuzzSound.h"

BuzzSound::BuzzSound(SoundPlayer& player, std::function<TimerSettings()> settings)
    : player_(player)
    , settings_(std::move(settings))
{
}

QString BuzzSound::file()
{
    return QStringLiteral(":/sound/抢答.wav");
}

void BuzzSound::prepare()
{
    silent_ = settings_().silent;
    if (!*silent_)
        player_.prepare(file());
}

void BuzzSound::play()
{
    // A round no one prepared for still buzzes, only later.
    if (!silent_)
        prepare();
    if (!*silent_)
        player_.play(file());
}
