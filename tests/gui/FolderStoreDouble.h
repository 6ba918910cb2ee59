#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/FolderPreferences.h"

// The folders' memory kept in a map, in place of the user's real preferences; it outlives the windows,
// as the preferences outlive the program, so that a test restarts the program over it.
class MemoryFolderStore : public FolderStore {
  public:
    std::string Read(std::string_view key) const override {
        const auto found = folders.find(std::string(key));
        return found == folders.end() ? std::string() : found->second;
    }
    void Write(std::string_view key, const std::string& folder) override {
        folders[std::string(key)] = folder;
    }

    std::map<std::string, std::string> folders;
};
