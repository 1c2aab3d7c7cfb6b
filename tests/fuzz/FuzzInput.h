#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <type_traits>

// Every harness reads its input as a fixed number of control bytes (choices and numbers for
// the calls) followed by the bytes under test, usually a reply. An input shorter than the
// control part reads as zeros there, so any byte string is a valid input, and a seed is the
// control bytes followed by a real reply.
class FuzzInput
{
public:
    FuzzInput(const std::uint8_t *data, std::size_t size, std::size_t controlBytes)
        : m_control(data), m_controlSize(std::min(size, controlBytes)),
          m_rest(reinterpret_cast<const char *>(data) + m_controlSize,
                 static_cast<qsizetype>(size - m_controlSize))
    {}

    // The bytes after the control part.
    QByteArrayView rest() const { return m_rest; }

    std::uint8_t byte() { return m_position < m_controlSize ? m_control[m_position++] : 0; }

    template <typename T> T integral()
    {
        static_assert(std::is_integral_v<T>);
        std::make_unsigned_t<T> value = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i)
            value |= std::make_unsigned_t<T>(byte()) << (8 * i);
        return static_cast<T>(value);
    }

    double realNumber()
    {
        const auto bits = integral<std::uint64_t>();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

    // An offset or length to try against `size` bytes: mostly near the valid range, often at
    // the extremes of the type, sometimes anything at all.
    template <typename T = qsizetype> T index(qsizetype size)
    {
        size = std::max<qsizetype>(size, 0);
        const std::uint8_t mode = byte();
        const auto raw = integral<T>();
        const auto small = static_cast<qsizetype>(static_cast<std::make_unsigned_t<T>>(raw) % 8);
        constexpr T max = std::numeric_limits<T>::max();
        constexpr T min = std::numeric_limits<T>::min();
        switch (mode % 8) {
        case 0:
        case 1:
        case 2:
            return static_cast<T>(
                std::min<qsizetype>(static_cast<std::make_unsigned_t<T>>(raw) % (size + 3), max));
        case 3:
            return static_cast<T>(std::clamp<qsizetype>(size - small, min, max));
        case 4:
            return static_cast<T>(max - small);
        case 5:
            return static_cast<T>(min + small);
        case 6:
            return static_cast<T>(-1 - small);
        default:
            return raw;
        }
    }

private:
    const std::uint8_t *m_control;
    std::size_t m_controlSize;
    std::size_t m_position = 0;
    QByteArrayView m_rest;
};

inline std::uint8_t byteAt(QByteArrayView bytes, qsizetype i)
{
    return static_cast<std::uint8_t>(bytes[i]);
}

[[noreturn]] inline void fuzzFailure(const char *condition, const char *file, int line)
{
    std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, condition);
    std::abort();
}

// A broken rule is a finding like a crash: libFuzzer saves the input.
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition))                                                                          \
            fuzzFailure(#condition, __FILE__, __LINE__);                                           \
    } while (false)
