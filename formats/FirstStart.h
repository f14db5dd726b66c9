// The data folder made ready for either program, with the sample bank that
// an installed program's first start builds so that it opens on a working contest.
#pragma once

#include "core/files/DataFolder.h"

#include <QString>

// Builds the bank of data from the shipped sample; never replaces a bank
// that another start made meanwhile. False with *why.
bool buildSampleBank(const DataFolder& data, QString* why);

// False with *error when the folder cannot be used at all (the programs then
// end with status 2). A sample bank that cannot be built leaves *notice set
// and true returned: the program still starts, with nothing to draw.
bool openDataFolder(const DataFolder& data, QString* error, QString* notice);
