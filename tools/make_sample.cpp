// Draws a red balloon on a string against a blue sky and writes it as a
// 24-bit BMP, to give the program a picture to recolour.
//
//   make_sample OUT.BMP [WIDTH HEIGHT]

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// The picture is drawn on this grid and scaled to the size asked for.
// 160 * 3 bytes is a multiple of 4, so its rows carry no padding.
constexpr int kWidth = 160;
constexpr int kHeight = 200;

struct Rgb {
    double r, g, b;
};

Rgb mix(Rgb a, Rgb b, double t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

double clamp01(double v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

// x, y in pixels from the top-left corner.
Rgb pixel(double x, double y)
{
    Rgb c = mix({90, 150, 235}, {185, 220, 250}, y / kHeight); // sky, lighter near the ground

    for (auto [cx, cy, rx, ry] : {std::array<double, 4>{30, 32, 22, 9}, {128, 52, 26, 10}}) {
        const double d = std::hypot((x - cx) / rx, (y - cy) / ry);
        if (d < 1)
            c = mix(c, {250, 250, 252}, clamp01((1 - d) * 4)); // clouds with soft edges
    }

    // The string sways a little on its way down from the knot.
    const double knot_y = 142;
    if (y > knot_y && std::fabs(x - (80 + 5 * std::sin((y - knot_y) / 12))) < 1.0)
        c = {70, 60, 55};

    // Knot: a small triangle under the balloon.
    if (y >= 132 && y <= knot_y && std::fabs(x - 80) <= (y - 132) * 0.5 + 1)
        c = {150, 20, 25};

    const double dx = (x - 80) / 48, dy = (y - 78) / 56;
    if (dx * dx + dy * dy < 1) {
        // Shaded from a light at the upper left, with a bright highlight.
        const double shade = clamp01(0.55 + 0.45 * (-(dx + 0.4) * 0.5 - (dy + 0.4) * 0.5 + 0.6));
        c = mix({110, 10, 15}, {235, 40, 40}, shade);
        const double h = std::hypot(dx + 0.38, dy + 0.45);
        if (h < 0.22)
            c = mix(c, {255, 235, 235}, clamp01((0.22 - h) * 9));
    }
    return c;
}

void put16(std::vector<std::uint8_t>& out, unsigned v)
{
    out.push_back(v & 0xFF);
    out.push_back((v >> 8) & 0xFF);
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

std::uint8_t byte(double v) { return static_cast<std::uint8_t>(std::lround(clamp01(v / 255) * 255)); }

} // namespace

int main(int argc, char** argv)
{
    const long width = argc == 4 ? std::atol(argv[2]) : kWidth;
    const long height = argc == 4 ? std::atol(argv[3]) : kHeight;
    if ((argc != 2 && argc != 4) || width <= 0 || height <= 0 || width > 30000 || height > 30000) {
        std::fprintf(stderr, "usage: make_sample OUT.BMP [WIDTH HEIGHT], at most 30000 x 30000\n");
        return 2;
    }
    const long row = (width * 3 + 3) / 4 * 4; // rows are padded to 4 bytes
    const auto pixels = static_cast<std::uint32_t>(row * height);
    std::vector<std::uint8_t> bmp;
    bmp.push_back('B');
    bmp.push_back('M');
    put32(bmp, 54 + pixels); // file size
    put32(bmp, 0);           // reserved
    put32(bmp, 54);          // pixel data offset
    put32(bmp, 40);          // BITMAPINFOHEADER
    put32(bmp, static_cast<std::uint32_t>(width));
    put32(bmp, static_cast<std::uint32_t>(height)); // positive: rows run bottom-up
    put16(bmp, 1);       // planes
    put16(bmp, 24);      // bits per pixel
    put32(bmp, 0);       // no compression
    put32(bmp, pixels);
    put32(bmp, 2835); // 72 dpi
    put32(bmp, 2835);
    put32(bmp, 0);
    put32(bmp, 0);
    bmp.reserve(54 + pixels);
    for (long y = height - 1; y >= 0; y--) {
        for (long x = 0; x < width; x++) {
            const Rgb c = pixel((x + 0.5) * kWidth / width, (y + 0.5) * kHeight / height);
            bmp.push_back(byte(c.b)); // pixels are stored blue, green, red
            bmp.push_back(byte(c.g));
            bmp.push_back(byte(c.r));
        }
        bmp.resize(bmp.size() + static_cast<std::size_t>(row - width * 3), 0);
    }

    std::FILE* f = std::fopen(argv[1], "wb");
    if (f == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    const bool ok = std::fwrite(bmp.data(), 1, bmp.size(), f) == bmp.size();
    if (std::fclose(f) != 0 || !ok) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
