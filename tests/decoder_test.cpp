// Checks the output with an independent BMP decoder: ImageMagick.
#include "harness.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace bj;

namespace {

const char* const kConvert = "/usr/bin/convert";

Outcome convert(const Workdir& dir, std::vector<std::string> args)
{
    args.insert(args.begin(), kConvert);
    Child c(args, dir.path(), Input::Empty);
    return c.wait();
}

// Decodes a BMP into top-down RGB triples.
Bytes decode(const Workdir& dir, const std::string& name)
{
    const Outcome o = convert(dir, {name, "-depth", "8", "rgb:-"});
    EXPECT_EQ(o.status, 0) << "convert " << name;
    return Bytes(o.out.begin(), o.out.end());
}

} // namespace

// The picture as the tests build it, and as ImageMagick writes it with its
// oldest header (pixels at 54) and with its newest (pixels at 138).
TEST(Decoder, EveryPixelGetsFullRedAndGreenAndKeepsItsBlue)
{
    if (access(kConvert, X_OK) != 0)
        GTEST_SKIP() << "needs ImageMagick: apt-get install imagemagick";
    for (const char* format : {"", "BMP3", "BMP"}) {
        Workdir dir;
        const Bytes picture = bmp24(8, 5); // 24 bytes a row: no padding
        if (*format == '\0') {
            dir.put(kIn, picture);
        } else {
            dir.put("picture.bmp", picture);
            ASSERT_EQ(convert(dir, {"picture.bmp", "-type", "TrueColor", std::string(format) + ":" + kIn})
                          .status,
                      0);
        }
        const std::string name = *format ? std::string("written by ImageMagick as ") + format : "as built";
        ASSERT_EQ(run_program(dir).status, 0) << name;

        const Bytes before = decode(dir, kIn);
        const Bytes after = decode(dir, kOut);
        ASSERT_EQ(before.size(), 8u * 5 * 3) << name;
        ASSERT_EQ(after.size(), before.size()) << name;
        for (std::size_t p = 0; p < after.size(); p += 3) {
            EXPECT_EQ(after[p], 255) << "red of pixel " << p / 3 << ", " << name;
            EXPECT_EQ(after[p + 1], 255) << "green of pixel " << p / 3 << ", " << name;
            EXPECT_EQ(after[p + 2], before[p + 2]) << "blue of pixel " << p / 3 << ", " << name;
            EXPECT_NE(before[p + 2], 255) << "pixel " << p / 3 << " has no blue to keep, " << name;
        }
    }
}
