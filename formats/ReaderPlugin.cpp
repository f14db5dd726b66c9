// The readers module: the file readers, built into a module of their own.
#include "formats/FirstStart.h"
#include "formats/ReaderModule.h"

#include <QObject>

class FileReaderModule : public QObject, public ReaderModule {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QUIZDRAW_READER_MODULE_IID)
    Q_INTERFACES(ReaderModule)

public:
    bool migrateAccessBank(const QString& mdbPath, const QString& dbPath, QString* error, const ImportControl& control) override
    {
        return ::migrateAccessBank(mdbPath, dbPath, error, control);
    }

    bool buildSampleBank(const DataFolder& data, QString* why) override { return ::buildSampleBank(data, why); }
};

#include "ReaderPlugin.moc"
