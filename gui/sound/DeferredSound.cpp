/*
 * Forwards prepare and play to a player that sound() makes from a loadable module on the first
 * call of either, keeping the outcome, success or failure, for later calls.
 */
#include "gui/sound/DeferredSound.h"

#include "gui/common/Notices.h"
#include "gui/modules/ModuleLoader.h"
#include "gui/sound/SoundModule.h"

DeferredSound::DeferredSound(Notices& notices, QWidget* noticeParent, QString moduleFile)
    : notices_(notices)
    , noticeParent_(noticeParent)
    , moduleFile_(std::move(moduleFile))
{
}

DeferredSound::~DeferredSound() = default;

QString DeferredSound::defaultModuleFile()
{
    return QStringLiteral(QUIZDRAW_SOUND_MODULE);
}

SoundPlayer* DeferredSound::sound()
{
    // After a failed load this returns null, so later calls stay silent with no second notice.
    if (tried_)
        return sound_.get();
    // Set before the attempt, so that a failure counts as the one try too.
    tried_ = true;
    QString error;
    if (auto* module = loadModuleAs<SoundModule>(moduleFile_, &error))
        sound_ = module->createSound(notices_, noticeParent_);
    else
        notices_.notice(noticeParent_, QStringLiteral("时间到时不会响提示音，倒计时照常进行。%1"
                                                      "不要提示音时，可在 data/字号大小.ini 的 [timer] 中写 sound=0。")
                                           .arg(error));
    return sound_.get();
}

void DeferredSound::prepare(const QString& file)
{
    if (SoundPlayer* player = sound())
        player->prepare(file);
}

void DeferredSound::play(const QString& file)
{
    // Without an earlier prepare, the module is loaded here, delaying this first sound.
    if (SoundPlayer* player = sound())
        player->play(file);
}
