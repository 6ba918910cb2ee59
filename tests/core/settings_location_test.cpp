/*
 * Checks how the settings file's place is decided from plain values: environment texts and two
 * flags go in, a path comes out, so no real folder is needed. One function builds the user's
 * folder, and the other chooses between it and the program's folder.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "configurar/SettingsLocation.h"

namespace {

using Text = std::optional<std::string_view>;

TEST(UserSettingsFolder, XdgConfigHomeOrTheHomesConfigThenTheNames) {
    struct Case {
        Text xdg, home;
        std::string folder;
    };
    // The home path is tidied, so "/home//ana/./b/../c" becomes "/home/ana/c", but the
    // configuration path is only joined on, which is why its trailing slash shows up doubled.
    const std::vector<Case> cases = {
        {"/x/cfg", "/home/ana", "/x/cfg/Morvak/Anexo/"},
        {std::nullopt, "/home/ana", "/home/ana/.config/Morvak/Anexo/"},
        {"", "/home/ana", "/home/ana/.config/Morvak/Anexo/"},  // empty counts as unset
        {std::nullopt, "/home/ana/", "/home/ana/.config/Morvak/Anexo/"},
        {std::nullopt, "/home//ana/./b/../c", "/home/ana/c/.config/Morvak/Anexo/"},
        {std::nullopt, "/home/José Año", "/home/José Año/.config/Morvak/Anexo/"},
        {std::nullopt, "", "//.config/Morvak/Anexo/"},  // no home: the root, as Qt has it
        {std::nullopt, std::nullopt, "//.config/Morvak/Anexo/"},
        {"/x/cfg/", "/h", "/x/cfg//Morvak/Anexo/"},  // taken as given, like Qt does
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UserSettingsFolder(c.xdg, c.home), c.folder)
            << c.xdg.value_or("(sin)") << " | " << c.home.value_or("(sin)");
    }
}

TEST(ChooseSettingsFile, BesideTheProgramWhenAFileIsThereOrTheFolderTakesOne) {
    struct Case {
        bool fileBeside, writable;
        SettingsFileLocation location;
    };
    // The user's folder is chosen in one case of four: no file beside the program and no way to
    // write one. Only then is the location's flag true.
    const std::vector<Case> cases = {
        {false, true, {"/opt/m/Morvak_Anexo.ini", false}},
        {true, true, {"/opt/m/Morvak_Anexo.ini", false}},
        {true, false, {"/opt/m/Morvak_Anexo.ini", false}},  // a portable copy on read-only media
        {false, false, {"/home/ana/.config/Morvak/Anexo/Morvak_Anexo.ini", true}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ChooseSettingsFile("/opt/m/", c.fileBeside, c.writable, "/home/ana/.config/Morvak/Anexo/"),
                  c.location)
            << c.fileBeside << c.writable;
    }
}

}  // namespace
