// Question papers (.docx, .odt, .txt) in the import command: the options
// that shape how a paper is read, and the --dry-run listing.
#pragma once

#include "formats/PaperImport.h"

struct Arguments;
struct Command;
struct ToolOutput;

// A Word or OpenDocument text document, an old .doc, or a .txt file.
bool isPaperPath(const QString& path);
PaperImportOptions paperImportOptions(const Arguments& a);
// Prints the questions as they would be stored and the paragraphs that
// could not be placed; the bank is not opened.
int previewPaper(const Command& command, const Arguments& a, const ToolOutput& io);
// The paper options as the import command's help shows them.
QString paperOptionHelp();
