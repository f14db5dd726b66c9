// What the readers module offers the program: the file readers and their
// libraries (mdbtools, FreeXL, libzip, expat) behind one interface, so that
// the program loads them only when they are used (an old bank moved over, an
// import, an export), not at every start. The bank tool links the readers
// directly.
#pragma once

#include "core/contest/ContestResults.h"
#include "core/files/DataFolder.h"
#include "formats/AccessMigration.h"
#include "formats/Import.h"
#include "formats/PaperImport.h"

#include <QtPlugin>

class ReaderModule {
public:
    virtual ~ReaderModule() = default;
    // As migrateAccessBank.
    virtual bool migrateAccessBank(const QString& mdbPath, const QString& dbPath, QString* error,
                                   const ImportControl& control) = 0;
    // As buildSampleBank: the first start of an installed program.
    virtual bool buildSampleBank(const DataFolder& data, QString* why) = 0;
    // As importIntoBank; safe to call on a worker thread, since it opens
    // its own connection to the bank.
    virtual ImportReport importIntoBank(const ImportRequest& request, const ImportControl& control) = 0;
    // The bank at bankPath, opened on a connection of its own, written out
    // as exportBank does.
    virtual bool exportBankFile(const QString& bankPath, const QString& password, const QString& target, qint64* count,
                                QString* error) = 0;
    // Whether path is a question paper (.docx, .odt, .txt, .doc) rather than
    // a sheet, by its content as the bank tool decides.
    virtual bool isPaperFile(const QString& path) = 0;
    // As previewPaper; safe to call on a worker thread.
    virtual PaperPreview previewPaperFile(const QString& path, const PaperImportOptions& options) = 0;
    // As importPaperIntoBank; safe to call on a worker thread, since it
    // opens its own connection to the bank.
    virtual ImportReport importPaperFile(const ImportRequest& request, const PaperImportOptions& options) = 0;
    // As writeTemplate.
    virtual bool writeTemplate(const QString& path, QString* error) = 0;
    // As exportResultsXlsx: the console's 导出成绩.
    virtual bool exportResultsFile(const ContestResults& results, const QString& path, QString* error) = 0;
};

#define QUIZDRAW_READER_MODULE_IID "quizdraw.ReaderModule/8"
Q_DECLARE_INTERFACE(ReaderModule, QUIZDRAW_READER_MODULE_IID)
