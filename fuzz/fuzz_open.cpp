// libFuzzer entry for one of the readers: MORVAK_FUZZ_CHECK names its check in ImportChecks.h.
#include <cstdio>
#include <cstdlib>

#include "fuzz/ImportChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string failure = MORVAK_FUZZ_CHECK(data, size);
    if (!failure.empty()) {
        std::fprintf(stderr, "%s\n", failure.c_str());
        std::abort();
    }
    return 0;
}
