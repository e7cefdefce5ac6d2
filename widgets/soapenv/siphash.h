#ifndef SIPHASH_H
#define SIPHASH_H

// SipHash-2-4 (Aumasson and Bernstein): a hash keyed with 128 bits, made so
// that without the key nobody can make keys that collide. The form's maps
// of a reply's names and ids hash with it under a key of the process's own,
// so that a server cannot fill one chain of them.
// Header only: each deliverable compiles its own copy.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>

namespace SipHash {

struct Key
{
    uint64_t k0 = 0, k1 = 0;
};

namespace Detail {

inline uint64_t rotl(uint64_t x, int b)
{
    return (x << b) | (x >> (64 - b));
}

inline void round(uint64_t &v0, uint64_t &v1, uint64_t &v2, uint64_t &v3)
{
    v0 += v1;
    v1 = rotl(v1, 13);
    v1 ^= v0;
    v0 = rotl(v0, 32);
    v2 += v3;
    v3 = rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = rotl(v1, 17);
    v1 ^= v2;
    v2 = rotl(v2, 32);
}

// Eight bytes as a little-endian number, whatever the machine's order.
inline uint64_t load(const unsigned char *p)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
#else
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
#endif
}

// The last size (< 8) bytes, as the first bytes of a little-endian number.
inline uint64_t loadTail(const unsigned char *p, std::size_t size)
{
    uint64_t v = 0;
    switch (size) {
    case 7: v |= uint64_t(p[6]) << 48; [[fallthrough]];
    case 6: v |= uint64_t(p[5]) << 40; [[fallthrough]];
    case 5: v |= uint64_t(p[4]) << 32; [[fallthrough]];
    case 4: v |= uint64_t(p[3]) << 24; [[fallthrough]];
    case 3: v |= uint64_t(p[2]) << 16; [[fallthrough]];
    case 2: v |= uint64_t(p[1]) << 8; [[fallthrough]];
    case 1: v |= uint64_t(p[0]); break;
    default: break;
    }
    return v;
}

} // namespace Detail

// The key's bytes as the reference implementation reads them: k0 from the
// first eight, little-endian.
inline Key keyOf(const unsigned char bytes[16])
{
    return Key{Detail::load(bytes), Detail::load(bytes + 8)};
}

inline uint64_t hash(const Key &key, const void *data, std::size_t size)
{
    using Detail::round;
    uint64_t v0 = 0x736f6d6570736575ULL ^ key.k0;
    uint64_t v1 = 0x646f72616e646f6dULL ^ key.k1;
    uint64_t v2 = 0x6c7967656e657261ULL ^ key.k0;
    uint64_t v3 = 0x7465646279746573ULL ^ key.k1;
    const unsigned char *p = static_cast<const unsigned char *>(data);
    const std::size_t whole = size - size % 8;
    for (std::size_t i = 0; i < whole; i += 8) {
        const uint64_t m = Detail::load(p + i);
        v3 ^= m;
        round(v0, v1, v2, v3);
        round(v0, v1, v2, v3);
        v0 ^= m;
    }
    const uint64_t last = (uint64_t(size) << 56) | Detail::loadTail(p + whole, size - whole);
    v3 ^= last;
    round(v0, v1, v2, v3);
    round(v0, v1, v2, v3);
    v0 ^= last;
    v2 ^= 0xff;
    for (int i = 0; i < 4; ++i)
        round(v0, v1, v2, v3);
    return v0 ^ v1 ^ v2 ^ v3;
}

// The process's own key, drawn once from the system's source of randomness.
inline const Key &processKey()
{
    static const Key key = [] {
        std::random_device source;
        Key k;
        for (int i = 0; i < 2; ++i) {
            k.k0 = (k.k0 << 32) | source();
            k.k1 = (k.k1 << 32) | source();
        }
        return k;
    }();
    return key;
}

// What hashing size bytes costs, in bytes looked at: the bytes and the
// rounds that end it.
inline std::size_t work(std::size_t size)
{
    return size + 8;
}

} // namespace SipHash

#endif
