#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// Realistic withholding rows as a spreadsheet copies them: a header of the seven usual elements, then
// one row per withholding (RIF, invoice and control numbers, date, concept code, amount, percentage),
// cells separated by TAB, rows ended by CR LF. Deterministic, so runs compare.
class WithholdingRows {
  public:
    static constexpr const char* kHeader =
        "RifRetenido\tNumeroFactura\tNumeroControl\tFechaOperacion\tCodigoConcepto\tMontoOperacion\t"
        "PorcentajeRetencion\r\n";

    // Appends one row to out.
    void AppendRow(std::string& out) {
        static constexpr char kKinds[] = {'V', 'J', 'J', 'J', 'E', 'G'};
        static constexpr const char* kConcepts[] = {"001", "002", "003", "004", "025", "053", "055", "071"};
        static constexpr const char* kPercents[] = {"1", "2", "3", "5", "15", "20", "34"};
        char row[160];
        const int n = std::snprintf(
            row, sizeof row, "%c%09llu\t%llu\t00-%08llu\t%02llu/%02llu/2024\t%s\t%llu.%02llu\t%s\r\n",
            kKinds[Next() % 6], Next() % 1000000000ULL, 1000 + Next() % 99999999ULL, Next() % 100000000ULL,
            1 + Next() % 28, 1 + Next() % 12, kConcepts[Next() % 8], Next() % 5000000ULL, Next() % 100,
            kPercents[Next() % 7]);
        out.append(row, static_cast<std::size_t>(n));
    }

  private:
    unsigned long long Next() {  // xorshift64
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return state_;
    }
    std::uint64_t state_ = 0x9E3779B97F4A7C15ULL;
};

// Writes the header and `rows` rows to path; returns false when the file cannot be written.
inline bool WriteWithholdingRows(const std::string& path, long rows) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    WithholdingRows generator;
    std::string chunk = WithholdingRows::kHeader;
    for (long i = 0; i < rows; ++i) {
        generator.AppendRow(chunk);
        if (chunk.size() > (1 << 20)) {
            std::fwrite(chunk.data(), 1, chunk.size(), f);
            chunk.clear();
        }
    }
    std::fwrite(chunk.data(), 1, chunk.size(), f);
    return std::fclose(f) == 0;
}
