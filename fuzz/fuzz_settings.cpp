// libFuzzer entry: see CheckSettings in FuzzChecks.h for what is checked.
#include <cstdio>
#include <cstdlib>

#include "fuzz/FuzzChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string failure = CheckSettings(data, size);
    if (!failure.empty()) {
        std::fprintf(stderr, "CheckSettings: %s\n", failure.c_str());
        std::abort();
    }
    return 0;
}
