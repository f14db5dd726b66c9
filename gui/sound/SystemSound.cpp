#include "gui/sound/SystemSound.h"

#include "gui/common/Notices.h"
#include "gui/sound/SoundNotices.h"

#include <QFile>
#include <QFileInfo>

#include <qt_windows.h>
// After windows.h, whose types it uses.
#include <mmsystem.h>

SystemSound::SystemSound(Notices& notices, QWidget* noticeParent)
    : notices_(notices)
    , noticeParent_(noticeParent)
{
}

SystemSound::~SystemSound()
{
    PlaySoundW(nullptr, nullptr, 0);
}

void SystemSound::reportOnce(const QString& file, const QString& text)
{
    if (reported_.contains(file))
        return;
    reported_.insert(file);
    notices_.notice(noticeParent_, text);
}

const QByteArray* SystemSound::soundFor(const QString& file)
{
    if (const auto found = sounds_.constFind(file); found != sounds_.constEnd())
        return found->isEmpty() ? nullptr : &*found;
    // The program's own sounds (no file, or one under ":/") are the same
    // files the Qt player is given; they cannot go missing, and none is the
    // user's to fix.
    const bool builtin = file.isEmpty() || file.startsWith(QLatin1String(":/"));
    QFile source(file.isEmpty() ? QStringLiteral(":/sound/时间到.wav") : file);
    QByteArray bytes;
    if ((!builtin && !QFileInfo(file).isFile()) || !source.open(QIODevice::ReadOnly)) {
        if (!builtin)
            reportOnce(file, soundFileMissingText(file));
    } else {
        bytes = source.readAll();
        if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE") {
            bytes.clear();
            if (!builtin)
                reportOnce(file, soundFileUnplayableText(file));
        }
    }
    // Kept even when empty, so that a bad file is read and reported once.
    const auto kept = sounds_.insert(file, bytes);
    return kept->isEmpty() ? nullptr : &*kept;
}

void SystemSound::prepare(const QString& file)
{
    soundFor(file);
}

void SystemSound::play(const QString& file)
{
    // From memory and at once; without a sound device the call fails, and
    // the countdown does not care. SND_NODEFAULT: no system beep instead.
    if (const QByteArray* sound = soundFor(file))
        PlaySoundW(reinterpret_cast<LPCWSTR>(sound->constData()), nullptr, SND_MEMORY | SND_ASYNC | SND_NODEFAULT);
}
