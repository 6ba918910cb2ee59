// Loading hostile or huge settings files must stay linear: one pass to split, one to index.
#include <benchmark/benchmark.h>

#include <string>

#include "configurar/SettingsFile.h"
#include "configurar/SettingsPages.h"

namespace {

// Five texts of about 50 MiB, each with a different shape, go through the same timed loop in Load,
// which reports bytes per second. Each text is a function's static: the library may call a
// benchmark function several times while it settles the iteration count, and the text is then
// built once, outside the timed loop.
constexpr std::size_t kFileSize = 50u << 20;

std::string ManyCompanies() {
    std::string bytes = "generales_General=\r\n";
    for (int i = 0; bytes.size() < kFileSize; ++i) {
        const std::string prefix = CompanyPrefix(i);
        bytes += prefix + "_nombre=Distribuidora Ejemplo " + std::to_string(i) + "\r\n";
        bytes += prefix + "_rif=J123456789\r\n";
        bytes += prefix + "_codigo=C" + std::to_string(i) + "\r\n";
    }
    return bytes;
}

std::string DistinctNames() {
    std::string bytes;
    // Every line carries a new name, so an index by name grows with each one.
    for (int i = 0; bytes.size() < kFileSize; ++i) bytes += "n" + std::to_string(i) + "=\n";
    return bytes;
}

void Load(benchmark::State& state, const std::string& bytes) {
    for (auto _ : state) {
        // New pages in each iteration, so no load starts from the result of another; creating and
        // destroying them is timed too.
        MemorySettingsPages pages;
        LoadConfigurationText(bytes, pages);
        benchmark::DoNotOptimize(pages.CompanyCount());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

void BM_LoadManyCompanies(benchmark::State& state) {
    static const std::string bytes = ManyCompanies();
    Load(state, bytes);
}
void BM_LoadOneLineOfEquals(benchmark::State& state) {
    // A search that began again at each '=' would take quadratic time here.
    static const std::string bytes = "empresa000_nombre" + std::string(kFileSize, '=');
    Load(state, bytes);
}
void BM_LoadOnlyLineBreaks(benchmark::State& state) {
    static const std::string bytes(kFileSize, '\n');
    Load(state, bytes);
}
void BM_LoadDistinctNames(benchmark::State& state) {
    static const std::string bytes = DistinctNames();
    Load(state, bytes);
}
void BM_LoadCompanyDigits(benchmark::State& state) {
    // Thirteen digits do not fit in a 32-bit int, and these lines have neither '_' nor '='.
    static const std::string bytes = [] {
        std::string b;
        while (b.size() < kFileSize) b += "empresa1234567890123\r\n";
        return b;
    }();
    Load(state, bytes);
}

BENCHMARK(BM_LoadManyCompanies)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadOneLineOfEquals)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadOnlyLineBreaks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadDistinctNames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadCompanyDigits)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
