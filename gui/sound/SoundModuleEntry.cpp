// The sound module: the player of the sound at zero over Qt Multimedia, or
// Windows' own player in a Windows build without Qt Multimedia.
#include "gui/sound/SoundModule.h"

#ifdef QUIZDRAW_SYSTEM_SOUND
#include "gui/sound/SystemSound.h"
using Player = SystemSound;
#else
#include "gui/sound/EffectSound.h"
using Player = EffectSound;
#endif

#include <QObject>

class EffectSoundModule : public QObject, public SoundModule {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QUIZDRAW_SOUND_MODULE_IID)
    Q_INTERFACES(SoundModule)

public:
    std::unique_ptr<SoundPlayer> createSound(Notices& notices, QWidget* noticeParent) override
    {
        return std::make_unique<Player>(notices, noticeParent);
    }
};

#include "SoundModuleEntry.moc"
