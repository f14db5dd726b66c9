// The sound module: the player of the sound at zero over Qt Multimedia.
#include "gui/EffectSound.h"
#include "gui/SoundModule.h"

#include <QObject>

class EffectSoundModule : public QObject, public SoundModule {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QUIZDRAW_SOUND_MODULE_IID)
    Q_INTERFACES(SoundModule)

public:
    std::unique_ptr<TimerSound> createSound(Notices& notices, QWidget* noticeParent) override
    {
        return std::make_unique<EffectSound>(notices, noticeParent);
    }
};

#include "SoundPlugin.moc"
