#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QWidget;

// A folder to write into, and several files to read at once: Qt's own dialogs, so that they speak
// Spanish with Qt's translations. Texts and paths are UTF-8 (paths in the file system's own bytes).

// The folder chosen, or nothing on cancel. start: where it opens; empty, the user's home folder.
std::optional<std::string> ChooseFolder(QWidget* parent, const std::string& title, const std::string& start);
// The existing files chosen (one or more), or none on cancel. filter: "Descripción (*.a *.b)".
std::vector<std::string> ChooseFiles(QWidget* parent, const std::string& title, const std::string& filter,
                                     const std::string& start);

// Tests answer instead of showing the dialogs (told where they would open); empty functions give the
// real ones back.
using FolderDialogAnswerer = std::function<std::optional<std::string>(
    QWidget* parent, const std::string& title, const std::string& start)>;
void SetFolderDialogAnswerer(FolderDialogAnswerer answerer);
using FilesDialogAnswerer = std::function<std::vector<std::string>(QWidget* parent, const std::string& title,
                                                                   const std::string& start)>;
void SetFilesDialogAnswerer(FilesDialogAnswerer answerer);
