#include "importar/ZipParts.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <vector>

namespace {

std::uint32_t Le(std::string_view bytes, std::size_t at, int width) {
    std::uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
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
    const std::size_t count = Le(archive, end + 10, 2);
    const std::size_t directory_size = Le(archive, end + 12, 4);
    std::size_t at = Le(archive, end + 16, 4);
    // 0xFFFF and 0xFFFFFFFF say the true values are in zip64 records, not read here.
    if (count == 0xFFFF || at == 0xFFFFFFFF || at + directory_size > end) return std::nullopt;
    std::vector<ZipPart> parts;
    parts.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (at + 46 > end || archive.substr(at, 4) != "PK\x01\x02") return std::nullopt;
        ZipPart part;
        part.method = static_cast<std::uint16_t>(Le(archive, at + 10, 2));
        part.compressed = Le(archive, at + 20, 4);
        part.size = Le(archive, at + 24, 4);
        const std::size_t name_size = Le(archive, at + 28, 2);
        const std::size_t extra_size = Le(archive, at + 30, 2);
        const std::size_t comment_size = Le(archive, at + 32, 2);
        const std::size_t local = Le(archive, at + 42, 4);
        part.name_at = at + 46;
        if (part.name_at + name_size > end) return std::nullopt;
        part.name = std::string(archive.substr(part.name_at, name_size));
        if (local + 30 > archive.size() || archive.substr(local, 4) != "PK\x03\x04") return std::nullopt;
        part.local_name_at = local + 30;
        part.data_at = part.local_name_at + Le(archive, local + 26, 2) + Le(archive, local + 28, 2);
        if (part.data_at > archive.size() || part.compressed > archive.size() - part.data_at)
            return std::nullopt;
        if (archive.substr(part.local_name_at, name_size) != part.name) return std::nullopt;
        at = part.name_at + name_size + extra_size + comment_size;
        parts.push_back(std::move(part));
    }
    return parts;
}

bool StreamZipPart(std::string_view archive, const ZipPart& part,
                   const std::function<bool(std::string_view)>& sink) {
    const std::string_view data = archive.substr(part.data_at, part.compressed);
    constexpr std::size_t kChunk = 64 * 1024;
    if (part.method == 0) {
        if (data.size() != part.size) return false;
        for (std::size_t at = 0; at < data.size(); at += kChunk)
            if (!sink(data.substr(at, kChunk))) return true;
        return true;
    }
    if (part.method != 8 || data.size() > UINT_MAX) return false;
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return false;  // raw deflate, as zip keeps it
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
        if (made > 0 && !sink(std::string_view(out.data(), made))) {
            inflateEnd(&stream);
            return true;
        }
        if (result == Z_OK && made == 0 && stream.avail_in == 0) break;  // cut short
    }
    inflateEnd(&stream);
    return result == Z_STREAM_END && total == part.size;
}

std::optional<std::string> ReadZipPart(std::string_view archive, const ZipPart& part) {
    std::string text;
    text.reserve(part.size);
    if (!StreamZipPart(archive, part, [&text](std::string_view chunk) {
            text.append(chunk);
            return true;
        }))
        return std::nullopt;
    return text;
}
