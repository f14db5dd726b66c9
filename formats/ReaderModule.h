// What the readers module offers the program: the file readers and their
// libraries (mdbtools, FreeXL, libzip, expat) behind one interface, so that
// the program loads them only when an old bank is moved over, not at every
// start. The bank tool links the readers directly.
#pragma once

#include "core/DataFolder.h"
#include "formats/Import.h"

#include <QtPlugin>

class ReaderModule {
public:
    virtual ~ReaderModule() = default;
    // As migrateAccessBank.
    virtual bool migrateAccessBank(const QString& mdbPath, const QString& dbPath, QString* error,
                                   const ImportControl& control) = 0;
    // As buildSampleBank: the first start of an installed program.
    virtual bool buildSampleBank(const DataFolder& data, QString* why) = 0;
};

#define QUIZDRAW_READER_MODULE_IID "quizdraw.ReaderModule/2"
Q_DECLARE_INTERFACE(ReaderModule, QUIZDRAW_READER_MODULE_IID)
