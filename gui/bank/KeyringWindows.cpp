// The keyring on Windows: its own credential store (Credential Manager),
// one generic credential per bank, readable only by the user who wrote it.
#include "gui/bank/Keyring.h"

#include <QFileInfo>

#include <qt_windows.h>
#include <wincred.h>

namespace {

// The credential's name: the program's, then the bank's key.
std::wstring targetFor(const QString& key)
{
    return (QStringLiteral("quizdraw:") + key).toStdWString();
}

} // namespace

QString bankKeyringKey(const QString& bankPath)
{
    return QFileInfo(bankPath).absoluteFilePath();
}

bool SystemKeyring::isAvailable(QString*)
{
    // The credential store is part of every Windows user's profile.
    return true;
}

std::optional<QString> SystemKeyring::read(const QString& key)
{
    PCREDENTIALW credential = nullptr;
    if (!CredReadW(targetFor(key).c_str(), CRED_TYPE_GENERIC, 0, &credential))
        return std::nullopt;
    const QString password = QString::fromUtf8(reinterpret_cast<const char*>(credential->CredentialBlob),
                                               qsizetype(credential->CredentialBlobSize));
    CredFree(credential);
    return password;
}

bool SystemKeyring::write(const QString& key, const QString& password, QString* error)
{
    std::wstring target = targetFor(key);
    QByteArray secret = password.toUtf8();
    CREDENTIALW credential{};
    credential.Type = CRED_TYPE_GENERIC;
    credential.TargetName = target.data();
    credential.CredentialBlobSize = DWORD(secret.size());
    credential.CredentialBlob = reinterpret_cast<LPBYTE>(secret.data());
    // This user on this computer; a roaming profile does not carry it.
    credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
    const bool written = CredWriteW(&credential, 0);
    const DWORD code = GetLastError();
    secret.fill('\0');
    if (!written) {
        *error = QStringLiteral("没能把密码存进 Windows 的凭据管理器（%1）。下次启动时还要输入密码。")
                     .arg(qt_error_string(int(code)));
        return false;
    }
    return true;
}

bool SystemKeyring::remove(const QString& key)
{
    return CredDeleteW(targetFor(key).c_str(), CRED_TYPE_GENERIC, 0) || GetLastError() == ERROR_NOT_FOUND;
}
