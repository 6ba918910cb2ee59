#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fiscal/Sustraendo.h"

class SettingsList;

// What the general page keeps for the certificates, under generales_ keys of the settings file
// (the lines ReadCertificateSettings reads):
//   generales_ut000_desde=02/06/2025   generales_ut000_valor=43   generales_ut000_gaceta=G.O. 43.140
//   (ut001, ut002… for later values)   generales_sustraendo=mensual
// Held as text between a load and a save: a row the user is still typing is checked only when the
// file is saved, and what the window never touched goes back to the file.

// One row of the UT table as the window shows it: the day in force from ("02/06/2025"), the value in
// bolívares in Venezuelan form ("43,00") and the Gaceta that published it.
struct UtRowText {
    std::string from, value, gaceta;
    bool operator==(const UtRowText&) const = default;
};

// The keys of the settings file's lines, declared here only: a UT row's field ("desde", "valor",
// "gaceta"): "generales_ut000_desde"; the sustraendo's: "generales_sustraendo".
std::string UtRowKey(int row, std::string_view field);
std::string SustraendoKey();
// The indices of the list's generales_utNNN_valor lines that have a value, in ascending order: every
// row, whatever the gaps in the numbering.
std::vector<int> UtRowIndices(const SettingsList& list);

inline constexpr std::string_view kSustraendoPerPayment = "pago";
inline constexpr std::string_view kSustraendoPerMonth = "mensual";

struct GeneralSettings {
    // Nothing when the file has no row: the certificates then take the default table, which the
    // window shows for the user to confirm, and a save writes no row until the user edits the table.
    std::optional<std::vector<UtRowText>> ut;
    // generales_sustraendo's value as stored; nothing when the file has none (per payment).
    std::optional<std::string> sustraendo;
    bool operator==(const GeneralSettings&) const = default;

    // The rows the window shows: the file's, or the default table.
    std::vector<UtRowText> ShownUtRows() const;
    bool SustraendoPerMonth() const { return sustraendo == kSustraendoPerMonth; }
};

// The rows of a table, in its order.
std::vector<UtRowText> UtRowsOf(const UtTable& table);

// The rows of the file: every index that has a value, whatever the gaps, as the certificates
// read them; a value in the file's form shows in Venezuelan form, any other text as it is.
GeneralSettings ReadGeneralSettings(const SettingsList& list);

// The table the rows give, in date order. Throws UserError in Spanish naming the row (counted from 1,
// as the window shows it) and what is wrong: a date that is no day of the calendar, a value that is
// no amount of bolívares or is zero, two rows from the same day, a Gaceta the file cannot hold, or no
// row at all.
UtTable CheckedUtTable(const std::vector<UtRowText>& rows);

// The rows as they are to be saved, in date order with dates written dd/mm/aaaa and values in
// Venezuelan form; throws as CheckedUtTable does.
std::vector<UtRowText> OrderedUtRows(const std::vector<UtRowText>& rows);

// Appends the settings' lines: the UT rows in date order, then the sustraendo. Throws as
// CheckedUtTable does, before appending anything.
void AppendGeneralSettingsLines(SettingsList& list, const GeneralSettings& settings);
