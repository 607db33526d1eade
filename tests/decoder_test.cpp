// Checks the output with an independent BMP decoder: ImageMagick.
#include "harness.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace bj;

namespace {

const char* const kConvert = "/usr/bin/convert";

// Decodes a BMP into top-down RGB triples.
Bytes decode(const Workdir& dir, const std::string& name)
{
    Child c({kConvert, name, "-depth", "8", "rgb:-"}, dir.path(), Input::Empty);
    const Outcome o = c.wait();
    EXPECT_EQ(o.status, 0) << "convert " << name;
    return Bytes(o.out.begin(), o.out.end());
}

} // namespace

TEST(Decoder, EveryPixelGetsFullRedAndGreenAndKeepsItsBlue)
{
    if (access(kConvert, X_OK) != 0)
        GTEST_SKIP() << "needs ImageMagick: apt-get install imagemagick";
    Workdir dir;
    dir.put(kIn, bmp24(8, 5)); // 24 bytes a row: no padding
    ASSERT_EQ(run_program(dir).status, 0);

    const Bytes before = decode(dir, kIn);
    const Bytes after = decode(dir, kOut);
    ASSERT_EQ(before.size(), 8u * 5 * 3);
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t p = 0; p < after.size(); p += 3) {
        EXPECT_EQ(after[p], 255) << "red of pixel " << p / 3;
        EXPECT_EQ(after[p + 1], 255) << "green of pixel " << p / 3;
        EXPECT_EQ(after[p + 2], before[p + 2]) << "blue of pixel " << p / 3;
        EXPECT_NE(before[p + 2], 255) << "fixture pixel " << p / 3 << " has no blue to keep";
    }
}
