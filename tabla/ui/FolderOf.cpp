#include "tabla/ui/FolderOf.h"

#include <QFileInfo>
#include <QString>

// Through Qt, whose strings are UTF-8 on every system: std::filesystem would read our UTF-8 bytes in
// Windows' ANSI code page.
std::string FolderOf(const std::string& file) {
    return QFileInfo(QString::fromStdString(file)).absolutePath().toStdString();
}
