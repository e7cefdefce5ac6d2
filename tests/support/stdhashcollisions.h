#ifndef STDHASHCOLLISIONS_H
#define STDHASHCOLLISIONS_H

// Keys that libstdc++'s std::hash<std::string> sends to one value, as a
// server could make them: its hash (a MurmurHash2 of 64 bits, seed
// 0xc70f6907) takes eight bytes at a time through a step that can be undone,
// so two pairs of blocks that leave it in the same state are found by
// choosing three blocks and solving for the fourth. 2^pairs keys of 16 x
// pairs bytes each, none holding a byte of `avoid`.

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace StdHashCollisions {

namespace Detail {

constexpr uint64_t Mul = (uint64_t(0xc6a4a793UL) << 32) + 0x5bd1e995UL;
constexpr uint64_t Seed = 0xc70f6907UL;

inline uint64_t shiftMix(uint64_t v)
{
    return v ^ (v >> 47);
}

inline uint64_t inverse(uint64_t a)
{
    uint64_t x = a; // Newton's steps, each doubling the bits that hold
    for (int i = 0; i < 6; ++i)
        x *= 2 - a * x;
    return x;
}

// What a block adds to the state, and the block that adds a given value.
inline uint64_t mix(uint64_t block)
{
    return shiftMix(block * Mul) * Mul;
}

inline uint64_t unmix(uint64_t value)
{
    const uint64_t inv = inverse(Mul);
    return shiftMix(value * inv) * inv;
}

inline bool clean(uint64_t block, const std::string &avoid)
{
    for (int i = 0; i < 8; ++i) {
        if (avoid.find(char(block >> (8 * i))) != std::string::npos)
            return false;
    }
    return true;
}

inline void put(std::string &out, uint64_t block)
{
    for (int i = 0; i < 8; ++i)
        out += char(block >> (8 * i));
}

} // namespace Detail

inline std::vector<std::string> keys(int pairs, const std::string &avoid, uint64_t seed = 1)
{
    using namespace Detail;
    std::mt19937_64 random(seed);
    const auto block = [&] {
        for (;;) {
            const uint64_t b = random();
            if (clean(b, avoid))
                return b;
        }
    };
    uint64_t state = Seed ^ (uint64_t(16 * pairs) * Mul);
    std::vector<std::string> out{std::string()};
    for (int p = 0; p < pairs; ++p) {
        const uint64_t x1 = block(), x2 = block();
        const uint64_t after = ((state ^ mix(x1)) * Mul) ^ mix(x2);
        uint64_t y1 = 0, y2 = 0;
        do {
            y1 = block();
            y2 = unmix(((state ^ mix(y1)) * Mul) ^ after);
        } while (y1 == x1 || !clean(y2, avoid));
        std::vector<std::string> next;
        for (const std::string &k : out) {
            std::string a = k, b = k;
            put(a, x1);
            put(a, x2);
            put(b, y1);
            put(b, y2);
            next.push_back(a);
            next.push_back(b);
        }
        out.swap(next);
        state = after * Mul;
    }
    return out;
}

// Bytes a key must not hold to be a name or a quoted value in a reply.
inline std::string markup()
{
    return std::string("\t\n\r >/=:<&\"'\0", 13);
}

} // namespace StdHashCollisions

#endif
