// What the settings window does: it shows the group list and the display
// settings as they are on disk, saves them back, and resets the drawn marks.
#pragma once

class MainWindow;
class QString;
class SettingsWindow;

// Opens a new settings window, modal over the main window, and returns when
// it is closed. Nothing on the main window changes afterwards: saved settings
// take effect at the next start.
void openSettingsWindow(MainWindow& window);

// Connects the settings window's buttons to their handlers.
void bindSettingsWindow(SettingsWindow& settings, MainWindow& window);
// Fills the boxes from the group list file and the display settings file.
void settingsWindowCreated(SettingsWindow& settings);

// Writes the group list and the seven sizes, then closes the window. An empty
// group list, or a file that cannot be written, leaves the window open with
// the presenter's text in it.
void saveButtonClicked(SettingsWindow& settings);
void cancelButtonClicked(SettingsWindow& settings);
// Marks every question of every group as not drawn, in one transaction.
void resetButtonClicked(SettingsWindow& settings, MainWindow& window);

