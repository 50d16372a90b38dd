// platform: the code points of the Windows-1252 bytes 0x80 to 0x9F, the one block where the
// book's code page differs from Latin-1 (every other byte is its own code point).
#pragma once

namespace qm {

inline constexpr unsigned kCp1252HighFirst = 0x80;
inline constexpr unsigned kCp1252HighEnd = 0xA0;  // first byte after the block

// 0 where the code page assigns nothing (0x81, 0x8D, 0x8F, 0x90, 0x9D).
inline constexpr char32_t kCp1252High[kCp1252HighEnd - kCp1252HighFirst] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       // 88-8F
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,  // 98-9F
};

}  // namespace qm
