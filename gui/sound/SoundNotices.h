// What a presenter is told about the sound file at zero, whichever player
// plays it.
#pragma once

#include <QFileInfo>
#include <QString>

inline QString soundFileMissingText(const QString& file)
{
    return QStringLiteral("找不到时间到的提示音文件 %1。请检查 data/字号大小.ini 中 [timer] 的 sound= 路径，"
                          "或写 sound= 使用程序自带的提示音，sound=0 不播放提示音。")
        .arg(QFileInfo(file).absoluteFilePath());
}

inline QString soundFileUnplayableText(const QString& file)
{
    return QStringLiteral("无法播放时间到的提示音文件 %1：它不是可以播放的 WAV 文件。"
                          "请换成 16 位 PCM 的 WAV 文件，或在 data/字号大小.ini 的 [timer] 中写 sound= "
                          "使用程序自带的提示音，sound=0 不播放提示音。")
        .arg(QFileInfo(file).absoluteFilePath());
}
