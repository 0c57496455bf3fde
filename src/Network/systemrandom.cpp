/*
 * Turns a seed into a table of 55 numbers and draws each new one by subtracting two entries.
 * ResetSeed fills the table and places two indexes; sample() advances both, stores its result back
 * and feeds the Next overloads, NextDouble and NextBytes. Every draw changes this state, so a seed
 * repeats its sequence only for the same order of calls.
 */
#include "systemrandom.h"

#include <climits>
#include <cstdint>
#include <ctime>

namespace SystemBaseWrapper {

namespace {

constexpr int kSeed = 161803398;
constexpr int kModulus = INT_MAX;

// Two's-complement wrap, as the generator has always behaved for seeds
// beyond the seed constant, without signed overflow.
int wrappingSub(int a, int b)
{
    return static_cast<int>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

int wrappingAdd(int a, int b)
{
    return static_cast<int>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

} // namespace

Random::Random()
    : Random(static_cast<int>(clock()))
{
}

Random::Random(int seed)
{
    ResetSeed(seed);
}

void Random::ResetSeed(int seed)
{
    // Entry 0 is unused: indexes run from 1 to 55.
    m_table[0] = 0;
    // INT_MIN has no positive int counterpart. Seeds 5 and -5 give the same sequence.
    const int magnitude = seed == INT_MIN ? INT_MAX : (seed < 0 ? -seed : seed);
    int mj = kSeed - magnitude;
    m_table[55] = mj;
    int mk = 1;
    for (int i = 1; i < 55; ++i) {
        // 21 and 55 share no factor, so i from 1 to 54 hits each of those indexes once: 21, 42, 8
        // and so on.
        const int ii = (21 * i) % 55;
        m_table[ii] = mk;
        mk = wrappingSub(mj, mk);
        if (mk < 0)
            mk = wrappingAdd(mk, kModulus);
        mj = m_table[ii];
    }
    for (int round = 0; round < 4; ++round) {
        for (int i = 1; i < 56; ++i) {
            // Order matters in place: i = 1 reads entry 32, but i = 25 reads entry 1, already
            // changed this round.
            m_table[i] = wrappingSub(m_table[i], m_table[1 + (i + 30) % 55]);
            if (m_table[i] < 0)
                m_table[i] = wrappingAdd(m_table[i], kModulus);
        }
    }
    m_next = 0;
    m_nextp = 21;
}

int Random::sample()
{
    if (++m_next >= 56)
        m_next = 1;
    if (++m_nextp >= 56)
        m_nextp = 1;
    int value = wrappingSub(m_table[m_next], m_table[m_nextp]);
    // Keeps the result below the modulus even for odd seeds' tables.
    if (value == kModulus)
        --value;
    if (value < 0)
        value = wrappingAdd(value, kModulus);
    m_table[m_next] = value;
    return value;
}

int Random::Next()
{
    return sample();
}

int Random::Next(int max)
{
    if (max < 0)
        return 0;
    return static_cast<int>(NextDouble() * max);
}

int Random::Next(int min, int max)
{
    if (max < min)
        return 0;
    // The span can exceed int: INT_MIN to INT_MAX gives 4294967295.
    const long long range = static_cast<long long>(max) - min;
    return static_cast<int>(static_cast<long long>(NextDouble() * double(range)) + min);
}

double Random::NextDouble()
{
    return sample() * (1.0 / kModulus);
}

void Random::NextBytes(char *buffer, int count)
{
    if (!buffer)
        return;
    for (int i = 0; i < count; ++i)
        buffer[i] = static_cast<char>(sample() & 0xff);
}

} // namespace SystemBaseWrapper
