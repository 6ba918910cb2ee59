#pragma once

#include <memory>
#include <string>
#include <string_view>

// Where each kind of file last went, so that every file and folder dialog opens there, also after a
// restart. Kept where the platform keeps a program's preferences (Qt's QSettings: the registry on
// Windows, ~/.config/Morvak/Anexo.conf on Linux), never in the settings file, whose format is the
// companies'.

enum class FolderKind {
    kRelacion,         // the ISLR relation files saved (and picked for the AR-CV)
    kTxtIva,           // the IVA TXT files saved
    kComprobantes,     // the month's ISLR certificates
    kComprobantesIva,  // the fortnight's IVA certificates
    kArcv,             // the year's AR-CV
    kHojas,            // the sheets and files opened into a table
};

// The folder where kind last went; with none yet, the last folder any dialog chose; empty when no
// dialog has chosen one (the dialog then opens in the user's home folder).
std::string LastFolder(FolderKind kind);
// Remembers folder (UTF-8) for kind, and as the last folder of all.
void RememberFolder(FolderKind kind, const std::string& folder);

// Where the folders are kept, by key. Tests put one in memory, so that they never write the user's
// real preferences.
class FolderStore {
  public:
    virtual ~FolderStore() = default;
    virtual std::string Read(std::string_view key) const = 0;
    virtual void Write(std::string_view key, const std::string& folder) = 0;
};
// Replaces the store; nullptr gives the platform's preferences back.
void SetFolderStore(std::shared_ptr<FolderStore> store);
