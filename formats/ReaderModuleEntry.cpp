// The readers module: the file readers, built into a module of their own.
#include "core/bank/Database.h"
#include "core/bank/Schema.h"
#include "formats/Export.h"
#include "formats/FirstStart.h"
#include "formats/PaperDocument.h"
#include "formats/PaperImport.h"
#include "formats/ReaderModule.h"

#include <QObject>

// Each method hands its arguments to a free function of the readers and returns that function's
// result; only the bank export strings several steps together. The object keeps no data members,
// so calls share nothing through it. Q_INTERFACES is what lets qobject_cast find ReaderModule on
// the plugin's root object.
class FileReaderModule : public QObject, public ReaderModule {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QUIZDRAW_READER_MODULE_IID)
    Q_INTERFACES(ReaderModule)

public:
    bool migrateAccessBank(const QString& mdbPath, const QString& dbPath, QString* error, const ImportControl& control) override
    {
        // The leading :: picks the free function. Without it the name would resolve to this
        // method, which would call itself without end. The same holds wherever method and function
        // share a name.
        return ::migrateAccessBank(mdbPath, dbPath, error, control);
    }

    bool buildSampleBank(const DataFolder& data, QString* why) override { return ::buildSampleBank(data, why); }

    ImportReport importIntoBank(const ImportRequest& request, const ImportControl& control) override
    {
        return ::importIntoBank(request, control);
    }

    bool exportBankFile(const QString& bankPath, const QString& password, const QString& target, qint64* count,
                        QString* error) override
    {
        DatabaseConnection connection;
        // The steps run left to right and stop at the first that fails, so nothing is exported
        // from a bank whose question table was not verified. count reaches only the last step.
        return connection.open(bankPath, password, error) && verifyQuestionTable(connection, error)
            && exportBank(connection, target, count, error);
    }

    bool isPaperFile(const QString& path) override { return detectPaperFormat(path) != PaperFormat::None; }

    PaperPreview previewPaperFile(const QString& path, const PaperImportOptions& options) override
    {
        return previewPaper(path, options);
    }

    ImportReport importPaperFile(const ImportRequest& request, const PaperImportOptions& options) override
    {
        return importPaperIntoBank(request, options);
    }

    bool writeTemplate(const QString& path, QString* error) override { return ::writeTemplate(path, error); }

    bool exportResultsFile(const ContestResults& results, const QString& path, QString* error) override
    {
        return exportResultsXlsx(results, path, error);
    }
};

#include "ReaderModuleEntry.moc"
