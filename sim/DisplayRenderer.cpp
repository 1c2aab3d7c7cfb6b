/*
 * Draws the controller's screen into a buffer of one byte per pixel. renderDisplay() converts the
 * raw values to text and paints from back to front on a Canvas, where text is made of small filled
 * rectangles and so shares the clipping done by fill(). Later drawing covers earlier drawing, so
 * the order of the calls matters.
 */
#include "DisplayRenderer.h"

#include "DisplayFont.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

namespace vq742sim {

namespace {

constexpr std::uint8_t Background = 0x01;  // dark blue
constexpr std::uint8_t ValueColour = 0xFC; // yellow
constexpr int FrameWidth = 3;

// A linear search through the font; a character without a glyph gives null, which text() shows as
// a blank cell.
constexpr const Glyph *findGlyph(char c)
{
    for (const Glyph &g : DisplayFont) {
        if (g.c == c)
            return &g;
    }
    return nullptr;
}

class Canvas
{
public:
    Canvas() : m_pixels(static_cast<std::size_t>(DisplayWidth) * DisplayHeight, Background) {}

    // The right and lower edges are exclusive, and parts outside the screen are clipped so that no
    // write leaves the buffer.
    void fill(int x0, int y0, int x1, int y1, std::uint8_t colour)
    {
        for (int y = std::max(y0, 0); y < std::min(y1, DisplayHeight); ++y) {
            for (int x = std::max(x0, 0); x < std::min(x1, DisplayWidth); ++x)
                m_pixels[static_cast<std::size_t>(y) * DisplayWidth + x] = colour;
        }
    }

    // Returns the x after the text.
    int text(int x, int y, int scale, std::string_view s, std::uint8_t colour)
    {
        for (const char c : s) {
            if (const Glyph *g = findGlyph(c)) {
                for (int row = 0; row < 7; ++row) {
                    for (int col = 0; col < 5; ++col) {
                        // Bit 4 is the leftmost of the five columns. Each set bit becomes a square
                        // of scale by scale pixels.
                        if (g->rows[row] & (0x10 >> col))
                            fill(x + col * scale, y + row * scale, x + (col + 1) * scale,
                                 y + (row + 1) * scale, colour);
                    }
                }
            }
            // Five columns and one of spacing, so a character at scale 3 advances 18 pixels.
            x += 6 * scale;
        }
        return x;
    }

    // Moves the pixels out, so nothing may be drawn on the canvas afterwards.
    Bytes take() { return std::move(m_pixels); }

private:
    Bytes m_pixels;
};

std::string format(const char *fmt, double value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, fmt, value);
    return buffer;
}

std::string twoDigits(int n)
{
    return {static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)};
}

} // namespace

Bytes renderDisplay(const CurrentValues &v)
{
    Canvas c;
    // Filling the whole screen white and then a smaller area inside leaves the 3-pixel frame.
    c.fill(0, 0, DisplayWidth, DisplayHeight, PixelWhite);
    c.fill(FrameWidth, FrameWidth, DisplayWidth - FrameWidth, DisplayHeight - FrameWidth,
           Background);
    c.fill(6, 6, 22, 22, PixelRed);
    c.text(30, 8, 2, "VQ742 SIM   ^ TOP", PixelWhite);

    const std::string tPv = format("%.2f", v.tPv / 100.0 - 100.0);
    const std::string hPv = format("%.1f", v.hPv / 10.0);
    // The inner call draws the label and returns its end: 12 + 4 * 18 = 84, so the value starts at
    // 96.
    c.text(c.text(12, 34, 3, "T.PV", PixelWhite) + 12, 34, 3, tPv + " C", ValueColour);
    c.text(c.text(12, 62, 3, "H.PV", PixelWhite) + 12, 62, 3, hPv + " %", ValueColour);

    const std::string tSv = format("%.2f", v.tSv / 100.0 - 100.0);
    const std::string hSv = format("%.1f", v.hSv / 10.0);
    int x = c.text(12, 92, 2, "T.SV ", PixelWhite);
    x = c.text(x, 92, 2, tSv, ValueColour);
    x = c.text(x + 12, 92, 2, "H.SV ", PixelWhite);
    c.text(x, 92, 2, hSv, ValueColour);
    x = c.text(12, 114, 2, "RUN ", PixelWhite);
    c.text(x, 114, 2,
           std::to_string(v.runHours) + ':' + twoDigits(v.runMinutes) + ':' +
               twoDigits(v.runSeconds),
           ValueColour);

    constexpr std::uint8_t bars[8] = {PixelRed, PixelGreen, PixelBlue,  0xFC,
                                      0x1F,     0xE3,       PixelWhite, PixelBlack};
    constexpr std::string_view labels = "RGBYCMWK";
    constexpr int barWidth = 38;
    for (int i = 0; i < 8; ++i) {
        // Eight bars of 38 pixels run from x = 8 to 312.
        const int left = 8 + i * barWidth;
        c.text(left + 16, 140, 1, labels.substr(static_cast<std::size_t>(i), 1), PixelWhite);
        c.fill(left, 152, left + barWidth, 228, bars[i]);
    }
    return c.take();
}

} // namespace vq742sim
