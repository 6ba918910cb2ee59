// Where each kind of file last went, as the dialogs ask for it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/FolderPreferences.h"
#include "tests/gui/FolderStoreDouble.h"

namespace {

TEST(FolderPreferences, EachKindKeepsItsFolderAndTheOthersTakeTheLastOfAll) {
    auto store = std::make_shared<MemoryFolderStore>();
    SetFolderStore(store);
    struct Step {
        FolderKind kind;
        std::string folder;  // remembered; empty: nothing is
        std::vector<std::pair<FolderKind, std::string>> then;
    };
    const std::vector<Step> steps = {
        {FolderKind::kRelacion, "", {{FolderKind::kRelacion, ""}, {FolderKind::kArcv, ""}}},
        {FolderKind::kRelacion,
         "/r/Año",
         {{FolderKind::kRelacion, "/r/Año"}, {FolderKind::kTxtIva, "/r/Año"}}},
        {FolderKind::kTxtIva,
         "/t",
         {{FolderKind::kRelacion, "/r/Año"}, {FolderKind::kTxtIva, "/t"}, {FolderKind::kHojas, "/t"}}},
        // An empty answer forgets nothing.
        {FolderKind::kRelacion, "", {{FolderKind::kRelacion, "/r/Año"}, {FolderKind::kComprobantes, "/t"}}},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        RememberFolder(steps[i].kind, steps[i].folder);
        for (const auto& [kind, folder] : steps[i].then)
            EXPECT_EQ(LastFolder(kind), folder) << "step " << i << ", kind " << static_cast<int>(kind);
    }
    // The windows reach the store only through it: a new store is a new start.
    SetFolderStore(std::make_shared<MemoryFolderStore>());
    EXPECT_EQ(LastFolder(FolderKind::kRelacion), "");
    SetFolderStore(nullptr);
}

}  // namespace
