// The program's start, the main window's life, and its end.
#pragma once

class MainWindow;
class QPixmap;
class QString;

// Reads a whole picture file; false, leaving *picture alone, when the file is
// missing or does not decode.
bool loadPictureFile(const QString& path, QPixmap* picture);

// Connects the main window's events to their handlers.
void bindMainWindow(MainWindow& window);
// A presenter's old Access bank becomes the bank file the first time the
// program starts without one; the Access file is only read. True when there
// was nothing to do or the move succeeded.
bool migrateOldBank(QString* error);

// The main window's created handler: pictures, question bank, stem font size, groups.
void mainWindowCreated(MainWindow& window);
// The main window's about-to-be-destroyed handler.
void mainWindowDestroying(MainWindow& window);

// Entry point of the program: shows the main window and runs the event loop.
int runProgram(int argc, char** argv);
