#pragma once

#include <string>

// The folder of a file chosen in a dialog, where the next dialog opens.
std::string FolderOf(const std::string& file);
