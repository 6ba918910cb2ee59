#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

// Zip archives made in memory for tests and benchmarks: a part's text may be repeated so that a few
// kilobytes inflate to gigabytes, and its size in the directory may lie.

// A zip archive of the given parts, each deflated from `repeat` copies of its text, so that a few
// kilobytes here inflate to gigabytes. declared replaces a part's size in the archive's directory
// when it is not 0.
struct ZipEntry {
    std::string name;
    std::string head, body, tail;
    std::size_t repeat = 1;
    std::uint32_t declared = 0;
};

inline std::string ZipLe(std::uint64_t value, int bytes) {
    std::string s;
    for (int i = 0; i < bytes; ++i) s += static_cast<char>((value >> (8 * i)) & 0xFF);
    return s;
}

inline std::string Zip(const std::vector<ZipEntry>& parts) {
    std::string archive, directory;
    for (const ZipEntry& p : parts) {
        z_stream z{};
        deflateInit2(&z, 1, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
        std::string packed;
        std::uint64_t size = 0;
        std::uint32_t crc = 0;
        auto feed = [&](const std::string& text, int flush) {
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
            z.avail_in = static_cast<uInt>(text.size());
            crc = static_cast<std::uint32_t>(::crc32(crc, z.next_in, z.avail_in));
            size += text.size();
            char out[65536];
            do {
                z.next_out = reinterpret_cast<Bytef*>(out);
                z.avail_out = sizeof out;
                deflate(&z, flush);
                packed.append(out, sizeof out - z.avail_out);
            } while (z.avail_out == 0);
        };
        feed(p.head, Z_NO_FLUSH);
        for (std::size_t i = 0; i < p.repeat; ++i) feed(p.body, Z_NO_FLUSH);
        feed(p.tail, Z_FINISH);
        deflateEnd(&z);
        const std::uint32_t declared = p.declared ? p.declared : static_cast<std::uint32_t>(size);
        const std::string common = ZipLe(20, 2) + ZipLe(0, 2) + ZipLe(8, 2) + ZipLe(0, 4) + ZipLe(crc, 4) +
                                   ZipLe(packed.size(), 4) + ZipLe(declared, 4) + ZipLe(p.name.size(), 2) +
                                   ZipLe(0, 2);
        directory += "PK\x01\x02" + ZipLe(20, 2) + common + ZipLe(0, 2) + ZipLe(0, 2) + ZipLe(0, 2) +
                     ZipLe(0, 4) + ZipLe(archive.size(), 4) + p.name;
        archive += "PK\x03\x04" + common + p.name + packed;
    }
    const std::size_t at = archive.size();
    return archive + directory + "PK\x05\x06" + ZipLe(0, 4) + ZipLe(parts.size(), 2) +
           ZipLe(parts.size(), 2) + ZipLe(directory.size(), 4) + ZipLe(at, 4) + ZipLe(0, 2);
}
