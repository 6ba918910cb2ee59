#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The parts of a zip archive held in memory, found through its central directory and read a piece
// at a time: a workbook's sheet, many times the size of the file once inflated, never has to be
// held whole.

struct ZipPart {
    std::string name;
    std::size_t name_at = 0;        // where the name is written in the central directory
    std::size_t local_name_at = 0;  // and in the part's own header
    std::uint16_t method = 0;       // 0 stored, 8 deflated
    std::size_t data_at = 0;
    std::size_t compressed = 0;
    std::size_t size = 0;  // inflated
};

// The archive's parts (zip64 archives too), or nothing when its directory cannot be read: a damaged
// or cut file. The sizes it declares are checked against the archive, never used to allocate.
std::optional<std::vector<ZipPart>> ReadZipDirectory(std::string_view archive);

enum class ZipStreamResult {
    kWhole,     // every byte handed over, or the sink stopped early
    kDamaged,   // the data is damaged, or inflates to another size than declared
    kTooLarge,  // it inflates past kMaxPartBytes (ImportLimits.h)
};
// Hands the part's bytes to sink in order, in chunks of at most 64 KB, inflating them as it goes;
// sink returns false to stop early. On a fault sink may have seen a part of the data.
ZipStreamResult StreamZipPart(std::string_view archive, const ZipPart& part,
                              const std::function<bool(std::string_view)>& sink);

// A small part whole; nothing when it is damaged or larger than `most` bytes.
std::optional<std::string> ReadZipPart(std::string_view archive, const ZipPart& part,
                                       std::size_t most = std::size_t{16} << 20);
