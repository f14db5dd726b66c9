#include "gui/bank/Keyring.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QEventLoop>
#include <QFileInfo>

#include <qt6keychain/keychain.h>

namespace {

const QString kService = QStringLiteral("quizdraw");

// Runs job to its end and gives it back for its result.
template <typename Job> void runToEnd(Job& job)
{
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

// A service is there when it runs or the bus can start it.
bool busHasService(const QString& name)
{
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    if (!bus)
        return false;
    if (bus->isServiceRegistered(name).value())
        return true;
    return bus->activatableServiceNames().value().contains(name);
}

} // namespace

QString bankKeyringKey(const QString& bankPath)
{
    return QFileInfo(bankPath).absoluteFilePath();
}

bool SystemKeyring::isAvailable(QString* why)
{
    if (!QDBusConnection::sessionBus().isConnected()) {
        *why = QStringLiteral("没有桌面会话总线（D-Bus），无法使用系统的密码钥匙环。");
        return false;
    }
    for (const char* name : {"org.freedesktop.secrets", "org.kde.kwalletd5", "org.kde.kwalletd6"}) {
        if (busHasService(QString::fromLatin1(name)))
            return true;
    }
    *why = QStringLiteral("系统没有运行密码钥匙环服务（Secret Service，例如 GNOME 密钥环或 KWallet），无法记住密码。"
                          "请安装并启用 gnome-keyring 后重新启动本软件。");
    return false;
}

std::optional<QString> SystemKeyring::read(const QString& key)
{
    // Without a keyring service a job may wait on the bus for a reply that
    // never comes; the start must not wait with it.
    QString why;
    if (!isAvailable(&why))
        return std::nullopt;
    QKeychain::ReadPasswordJob job(kService);
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    job.setKey(key);
    runToEnd(job);
    if (job.error() != QKeychain::NoError)
        return std::nullopt;
    return job.textData();
}

bool SystemKeyring::write(const QString& key, const QString& password, QString* error)
{
    QKeychain::WritePasswordJob job(kService);
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    job.setKey(key);
    job.setTextData(password);
    runToEnd(job);
    if (job.error() != QKeychain::NoError) {
        *error = QStringLiteral("没能把密码存进系统的密码钥匙环（%1）。下次启动时还要输入密码。").arg(job.errorString());
        return false;
    }
    return true;
}

bool SystemKeyring::remove(const QString& key)
{
    QKeychain::DeletePasswordJob job(kService);
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    job.setKey(key);
    runToEnd(job);
    return job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound;
}
