#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "configurar/SettingsPages.h"

// The settings file: name=value lines in code page 1252, the general value under generales_General,
// the certificates' general settings under generales_ut… and generales_sustraendo (GeneralSettings.h)
// and company i's fields under "empresa" + ZeroPad3(i) + "_" + field name. The file keeps no count
// of companies: they are the consecutive indices from 0 for which some line exists.

inline constexpr std::string_view kSettingsFileName = "Morvak_Anexo.ini";
inline constexpr std::string_view kGeneralPrefix = "generales";
inline constexpr std::string_view kCompanyPrefix = "empresa";

// The settings file's path: programDir already ends in its directory separator.
std::string SettingsFilePath(std::string_view programDir);

// The decimal text of n with zeros in front up to three digits: 7 -> "007", 1000 -> "1000".
// A negative number keeps its sign in front of the padded digits: -7 -> "-007".
std::string ZeroPad3(int n);

// "empresa" + ZeroPad3(index).
std::string CompanyPrefix(int index);

// The lines of one load or one save, in file order (UTF-8, without their line breaks).
class SettingsList {
  public:
    SettingsList() = default;

    // Splits text into lines at CR LF, lone LF and lone CR (LF CR is two breaks); a break at the
    // very end adds no empty line. Every other byte stays in its line.
    static SettingsList FromText(std::string text);
    // The bytes of a settings file: cut at the first NUL, read as code page 1252, then split.
    static SettingsList FromFileBytes(std::string_view bytes);

    void Append(std::string_view line);
    std::size_t LineCount() const { return starts_.size(); }
    std::string_view Line(std::size_t i) const;

    // The first line whose text before its first "=" equals key, ignoring letter case (see
    // FoldsEqual) and trimming nothing; the whole line, or empty when none does. Lines without
    // "=" are skipped.
    std::string FindSettingLine(std::string_view key) const;
    // Whether some line begins with CompanyPrefix(index), byte for byte. What follows does not
    // matter: "empresa0010_x" begins with "empresa001".
    bool HasCompanyEntries(int index) const;

  private:
    struct Index;
    const Index& GetIndex() const;

    // All lines, each followed by one "\n"; starts_[i] is where line i begins.
    std::string text_;
    std::vector<std::size_t> starts_;
    // Built on first lookup so that a load stays linear in the file's size.
    mutable std::shared_ptr<const Index> index_;
};

// Letter case is ignored for A-Z and for the letters of code page 1252 that have both cases
// (À-Þ except ×, Š, Œ, Ž, Ÿ), compared on their UTF-8 bytes. It does not depend on the environment.
bool FoldsEqual(std::string_view a, std::string_view b);

// Fills every field of page from the list: the value after the first "=" of the field's line, or
// empty when the key is absent. The field named exactly "codigo" also sets the caption.
void LoadPageFields(const SettingsList& list, SettingsPage& page, std::string_view prefix);
// Appends one line prefix_name=text per field, in field order (empty text for a field that is no edit).
void SavePageFields(SettingsList& list, const SettingsPage& page, std::string_view prefix);

// Loads a settings file's bytes into the pages. Empty bytes (a missing or unreadable file) clear the
// general value and load no company. Company pages are added as needed and never removed: pages at
// and after the first missing index keep what they hold. Gives the number of companies loaded.
int LoadConfigurationText(std::string_view fileBytes, SettingsPages& pages);

// The exact bytes of the settings file for the pages: code page 1252, every line ending in CR LF.
// Throws UserError, naming the company and the field, when a value holds a character that code
// page 1252 cannot hold or one that would break the file's lines (CR, LF, NUL).
std::string SaveConfigurationBytes(SettingsPages& pages);
