// The sound module: the player of the sound at zero over Qt Multimedia, or
// Windows' own player there.
#include "gui/SoundModule.h"

#ifdef Q_OS_WIN
#include "gui/SystemSound.h"
using Player = SystemSound;
#else
#include "gui/EffectSound.h"
using Player = EffectSound;
#endif

#include <QObject>

class EffectSoundModule : public QObject, public SoundModule {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QUIZDRAW_SOUND_MODULE_IID)
    Q_INTERFACES(SoundModule)

public:
    std::unique_ptr<TimerSound> createSound(Notices& notices, QWidget* noticeParent) override
    {
        return std::make_unique<Player>(notices, noticeParent);
    }
};

#include "SoundPlugin.moc"
