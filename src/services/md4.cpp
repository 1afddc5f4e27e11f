/*
 * Turns a byte string into its MD4 digest, written in hexadecimal. The input is padded to whole
 * 64-byte blocks, each block is folded in order into four running 32-bit words, and those words
 * are printed low byte first. The folding step reads exactly 64 bytes without a length check, so
 * it relies on the padding done before it.
 */
#include "services/md4.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tarvenon::services {

namespace {

// The shift must lie between 1 and 31, since shifting a 32-bit value by 32 is undefined; the
// tables below stay within 3 to 19.
std::uint32_t rotl(std::uint32_t x, int s) {
    return (x << s) | (x >> (32 - s));
}

void block(std::array<std::uint32_t, 4>& h, const unsigned char* p) {
    std::uint32_t x[16];
    // Built byte by byte, so the host's byte order and alignment do not matter: 01 02 03 04 gives
    // 0x04030201.
    for (int i = 0; i < 16; ++i)
        x[i] = std::uint32_t(p[4 * i]) | std::uint32_t(p[4 * i + 1]) << 8 |
               std::uint32_t(p[4 * i + 2]) << 16 | std::uint32_t(p[4 * i + 3]) << 24;
    std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3];
    auto f = [](std::uint32_t x, std::uint32_t y, std::uint32_t z) { return (x & y) | (~x & z); };
    auto g = [](std::uint32_t x, std::uint32_t y, std::uint32_t z) {
        return (x & y) | (x & z) | (y & z);
    };
    auto hh = [](std::uint32_t x, std::uint32_t y, std::uint32_t z) { return x ^ y ^ z; };
    static constexpr int s1[4] = {3, 7, 11, 19}, s2[4] = {3, 5, 9, 13}, s3[4] = {3, 9, 11, 15};
    for (int i = 0; i < 16; ++i) {
        std::uint32_t t = rotl(a + f(b, c, d) + x[i], s1[i % 4]);
        // The variables trade roles after each step, so a must take d before d is overwritten.
        a = d, d = c, c = b, b = t;
    }
    static constexpr int order2[16] = {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15};
    for (int i = 0; i < 16; ++i) {
        std::uint32_t t = rotl(a + g(b, c, d) + x[order2[i]] + 0x5A827999u, s2[i % 4]);
        a = d, d = c, c = b, b = t;
    }
    static constexpr int order3[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
    for (int i = 0; i < 16; ++i) {
        std::uint32_t t = rotl(a + hh(b, c, d) + x[order3[i]] + 0x6ED9EBA1u, s3[i % 4]);
        a = d, d = c, c = b, b = t;
    }
    h[0] += a, h[1] += b, h[2] += c, h[3] += d;
}

}  // namespace

std::string md4Hex(std::string_view bytes) {
    std::array<std::uint32_t, 4> h = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u};
    std::vector<unsigned char> m(bytes.begin(), bytes.end());
    const std::uint64_t bits = std::uint64_t(bytes.size()) * 8;
    // The marker byte is added even to full blocks: 55 bytes fit one block, while 56 grow to 120
    // and, with the length, to 128.
    m.push_back(0x80);
    while (m.size() % 64 != 56) m.push_back(0);
    for (int i = 0; i < 8; ++i) m.push_back(static_cast<unsigned char>(bits >> (8 * i)));
    for (std::size_t i = 0; i < m.size(); i += 64) block(h, &m[i]);
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    for (std::uint32_t w : h)
        for (int i = 0; i < 4; ++i) {
            const unsigned byte = (w >> (8 * i)) & 0xFF;
            out += hex[byte >> 4];
            out += hex[byte & 15];
        }
    return out;
}

}  // namespace tarvenon::services
