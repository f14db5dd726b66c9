#include "gui/sound/EffectSound.h"

#include "gui/common/Notices.h"
#include "gui/sound/SoundNotices.h"

#include <QFileInfo>
#include <QSoundEffect>
#include <QUrl>

namespace {

// The program's own sounds: the sound at zero (no file) and the others
// built in under ":/". They cannot go missing, and none is the user's to fix.
bool isBuiltin(const QString& file)
{
    return file.isEmpty() || file.startsWith(QLatin1String(":/"));
}

QUrl sourceOf(const QString& file)
{
    if (file.isEmpty())
        return QUrl(EffectSound::builtinSource());
    if (file.startsWith(QLatin1String(":/")))
        return QUrl(QLatin1String("qrc") + file);
    return QUrl::fromLocalFile(file);
}

} // namespace

EffectSound::EffectSound(Notices& notices, QWidget* noticeParent)
    : notices_(notices)
    , noticeParent_(noticeParent)
{
}

EffectSound::~EffectSound()
{
    qDeleteAll(effects_);
}

QString EffectSound::builtinSource()
{
    return QStringLiteral("qrc:/sound/时间到.wav");
}

void EffectSound::reportOnce(const QString& file, const QString& text)
{
    if (reported_.contains(file))
        return;
    reported_.insert(file);
    notices_.notice(noticeParent_, text);
}

QSoundEffect* EffectSound::effectFor(const QString& file)
{
    if (QSoundEffect* effect = effects_.value(file))
        return effect;
    if (!isBuiltin(file)) {
        const QFileInfo info(file);
        if (!info.isFile() || !info.isReadable()) {
            reportOnce(file, soundFileMissingText(file));
            return nullptr;
        }
    }
    auto* effect = new QSoundEffect;
    // A file that does not decode turns the effect to Error while it loads,
    // with or without a sound device; a missing device is not an error here.
    QObject::connect(effect, &QSoundEffect::statusChanged, effect, [this, effect, file] {
        if (effect->status() == QSoundEffect::Error && !isBuiltin(file))
            reportOnce(file, soundFileUnplayableText(file));
    });
    effects_.insert(file, effect);
    effect->setSource(sourceOf(file));
    return effect;
}

void EffectSound::prepare(const QString& file)
{
    effectFor(file);
}

void EffectSound::play(const QString& file)
{
    QSoundEffect* effect = effectFor(file);
    if (effect && effect->status() != QSoundEffect::Error)
        effect->play();
}
