#ifndef SYSTEMRANDOM_H
#define SYSTEMRANDOM_H

namespace SystemBaseWrapper {

// Knuth's subtractive pseudo-random generator. Reproducible from its seed and
// not fit for secrets.
class Random
{
public:
    Random();
    explicit Random(int seed);

    void ResetSeed(int seed);

    // In [0, 2147483647).
    int Next();
    // In [0, max); 0 for a negative max.
    int Next(int max);
    // In [min, max); 0 when max is below min.
    int Next(int min, int max);
    // In [0, 1).
    double NextDouble();
    // The low bytes of `count` numbers.
    void NextBytes(char *buffer, int count);

private:
    int sample();

    int m_table[56];
    int m_next;
    int m_nextp;
};

} // namespace SystemBaseWrapper

#endif // SYSTEMRANDOM_H
