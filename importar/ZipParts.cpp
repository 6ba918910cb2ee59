#include "importar/ZipParts.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "importar/ImportLimits.h"

namespace {

std::uint64_t Le(std::string_view bytes, std::size_t at, int width) {
    std::uint64_t value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

constexpr std::uint64_t kSaturated32 = 0xFFFFFFFF;

// A zip64 archive keeps the true count and place of its directory in a record of its own, which a
// locator just before the end record points to.
bool ReadZip64End(std::string_view archive, std::size_t end, std::uint64_t& count, std::uint64_t& at,
                  std::uint64_t& size) {
    if (end < 20 || archive.substr(end - 20, 4) != "PK\x06\x07") return false;
    const std::uint64_t record = Le(archive, end - 20 + 8, 8);
    if (record > end - 20 || end - 20 - record < 56 || archive.substr(record, 4) != "PK\x06\x06")
        return false;
    count = Le(archive, record + 32, 8);
    size = Le(archive, record + 40, 8);
    at = Le(archive, record + 48, 8);
    return true;
}

// The values a directory entry leaves to its zip64 field (id 1): each present only when the
// entry's own 32-bit field is saturated, in this order.
bool ReadZip64Extra(std::string_view extra, std::uint64_t& size, std::uint64_t& compressed,
                    std::uint64_t& local) {
    for (std::size_t at = 0; at + 4 <= extra.size();) {
        const std::size_t id = Le(extra, at, 2), length = Le(extra, at + 2, 2);
        if (at + 4 + length > extra.size()) return false;
        if (id == 1) {
            std::size_t next = at + 4;
            for (std::uint64_t* value : {&size, &compressed, &local}) {
                if (*value != kSaturated32) continue;
                if (next + 8 > at + 4 + length) return false;
                *value = Le(extra, next, 8);
                next += 8;
            }
            return true;
        }
        at += 4 + length;
    }
    return size != kSaturated32 && compressed != kSaturated32 && local != kSaturated32;
}

}  // namespace

std::optional<std::vector<ZipPart>> ReadZipDirectory(std::string_view archive) {
    // The end record: 22 bytes, then a comment of up to 64 KB.
    constexpr std::size_t kEnd = 22;
    if (archive.size() < kEnd) return std::nullopt;
    std::size_t end = archive.size() - kEnd;
    const std::size_t lowest = archive.size() > kEnd + 0xFFFF ? archive.size() - kEnd - 0xFFFF : 0;
    while (archive.substr(end, 4) != "PK\x05\x06") {
        if (end == lowest) return std::nullopt;
        --end;
    }
    std::uint64_t count = Le(archive, end + 10, 2);
    std::uint64_t directory_size = Le(archive, end + 12, 4);
    std::uint64_t at = Le(archive, end + 16, 4);
    // Saturated values say the true ones are in the zip64 records.
    if (count == 0xFFFF || at == kSaturated32 || directory_size == kSaturated32) {
        if (!ReadZip64End(archive, end, count, at, directory_size)) return std::nullopt;
    }
    if (at > end || directory_size > end - at) return std::nullopt;
    // Each entry takes at least 46 bytes: a count the directory cannot hold is not believed.
    if (count > directory_size / 46) return std::nullopt;
    std::vector<ZipPart> parts;
    parts.reserve(static_cast<std::size_t>(count));
    for (std::uint64_t i = 0; i < count; ++i) {
        if (at + 46 > end || archive.substr(at, 4) != "PK\x01\x02") return std::nullopt;
        ZipPart part;
        part.method = static_cast<std::uint16_t>(Le(archive, at + 10, 2));
        std::uint64_t compressed = Le(archive, at + 20, 4);
        std::uint64_t size = Le(archive, at + 24, 4);
        const std::size_t name_size = Le(archive, at + 28, 2);
        const std::size_t extra_size = Le(archive, at + 30, 2);
        const std::size_t comment_size = Le(archive, at + 32, 2);
        std::uint64_t local = Le(archive, at + 42, 4);
        part.name_at = at + 46;
        if (part.name_at + name_size + extra_size > end) return std::nullopt;
        part.name = std::string(archive.substr(part.name_at, name_size));
        if ((compressed == kSaturated32 || size == kSaturated32 || local == kSaturated32) &&
            !ReadZip64Extra(archive.substr(part.name_at + name_size, extra_size), size, compressed, local))
            return std::nullopt;
        if (local > archive.size() || archive.size() - local < 30 || archive.substr(local, 4) != "PK\x03\x04")
            return std::nullopt;
        part.local_name_at = local + 30;
        part.data_at = part.local_name_at + Le(archive, local + 26, 2) + Le(archive, local + 28, 2);
        if (part.data_at > archive.size() || compressed > archive.size() - part.data_at) return std::nullopt;
        part.compressed = static_cast<std::size_t>(compressed);
        part.size = static_cast<std::size_t>(std::min<std::uint64_t>(size, SIZE_MAX));
        if (archive.substr(part.local_name_at, name_size) != part.name) return std::nullopt;
        at = part.name_at + name_size + extra_size + comment_size;
        parts.push_back(std::move(part));
    }
    // More entries than the end record counts: readers that walk the directory would see parts this
    // one does not, with sizes it never checked.
    if (at < archive.size() && archive.substr(at, 4) == "PK\x01\x02") return std::nullopt;
    return parts;
}

ZipStreamResult StreamZipPart(std::string_view archive, const ZipPart& part,
                              const std::function<bool(std::string_view)>& sink) {
    const std::string_view data = archive.substr(part.data_at, part.compressed);
    constexpr std::size_t kChunk = 64 * 1024;
    if (part.size > kMaxPartBytes) return ZipStreamResult::kTooLarge;
    if (part.method == 0) {
        if (data.size() != part.size) return ZipStreamResult::kDamaged;
        for (std::size_t at = 0; at < data.size(); at += kChunk)
            if (!sink(data.substr(at, kChunk))) return ZipStreamResult::kWhole;
        return ZipStreamResult::kWhole;
    }
    if (part.method != 8 || data.size() > UINT_MAX) return ZipStreamResult::kDamaged;
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return ZipStreamResult::kDamaged;  // raw deflate
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    std::vector<char> out(kChunk);
    std::size_t total = 0;
    int result = Z_OK;
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(out.data());
        stream.avail_out = static_cast<uInt>(out.size());
        result = inflate(&stream, Z_NO_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END) break;
        const std::size_t made = out.size() - stream.avail_out;
        total += made;
        // More than the directory declared: the data lies about its size, and is not inflated
        // further (a few KB can make gigabytes).
        if (total > part.size) {
            inflateEnd(&stream);
            return ZipStreamResult::kDamaged;
        }
        if (made > 0 && !sink(std::string_view(out.data(), made))) {
            inflateEnd(&stream);
            return ZipStreamResult::kWhole;
        }
        if (result == Z_OK && made == 0 && stream.avail_in == 0) break;  // cut short
    }
    inflateEnd(&stream);
    return result == Z_STREAM_END && total == part.size ? ZipStreamResult::kWhole : ZipStreamResult::kDamaged;
}

std::optional<std::string> ReadZipPart(std::string_view archive, const ZipPart& part, std::size_t most) {
    if (part.size > most) return std::nullopt;
    std::string text;
    text.reserve(part.size);  // checked against `most` above, and the inflation stops at it
    if (StreamZipPart(archive, part, [&text](std::string_view chunk) {
            text.append(chunk);
            return true;
        }) != ZipStreamResult::kWhole)
        return std::nullopt;
    return text;
}
