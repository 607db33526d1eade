// What the program reads and writes, byte for byte: header decoding,
// recolouring and the file it leaves, for well-formed and malformed input.
#include "harness.h"

#include <gtest/gtest.h>

#include <sys/statvfs.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

using namespace bj;

namespace {

// The 4x1 fixture (66 bytes, pixels at 54) with other header fields.
Bytes four_by_one(std::uint32_t size, std::uint32_t offset)
{
    Bytes b = bmp24(4, 1);
    put32(b, 2, size);
    put32(b, 10, offset);
    return b;
}

const std::string kRefused = kOpened + "erreur";

struct Case {
    const char* name;
    Bytes input;
    std::string out; // standard output before the closing prompt
    Bytes output;    // expected ballon_jaune.BMP
};

const Bytes k4x1 = bmp24(4, 1);
const Bytes k1x3 = bmp24(1, 3);

const Case kCases[] = {
    {"4x1 picture", k4x1, report(66, 54), set255(k4x1, {55, 56, 58, 59, 61, 62, 64, 65})},
    // Rows are 3 pixel bytes + 1 padding byte: from the second row on the
    // groups hit blue (58, 62) and padding (61, 65) bytes.
    {"1x3 picture, padded rows", k1x3, report(66, 54), set255(k1x3, {55, 56, 58, 59, 61, 62, 64, 65})},
    {"declared 65 of 66 bytes", four_by_one(65, 54), report(65, 54),
     set255(resized(four_by_one(65, 54), 65), {55, 56, 58, 59, 61, 62, 64})},
    {"declared 64 of 66 bytes", four_by_one(64, 54), report(64, 54),
     set255(resized(four_by_one(64, 54), 64), {55, 56, 58, 59, 61, 62})},
    {"declared 72 of 66 bytes: zero tail, recoloured", four_by_one(72, 54), report(72, 54),
     set255(resized(four_by_one(72, 54), 72), {55, 56, 58, 59, 61, 62, 64, 65, 67, 68, 70, 71})},
    // C8 = 200: bytes of 128 and up count at their unsigned value.
    {"declared 200, offset 200: zero tail only", four_by_one(0xC8, 0xC8), report(200, 200),
     resized(four_by_one(0xC8, 0xC8), 200)},
    {"declared 0 of 66 bytes", four_by_one(0, 54), report(0, 54), Bytes{}},
    {"offset equal to size", four_by_one(66, 66), report(66, 66), four_by_one(66, 66)},
    {"offset 0x0102 beyond size", four_by_one(66, 0x0102), report(66, 258), four_by_one(66, 0x0102)},
    // Nothing protects the header from an offset inside it.
    {"offset 2, inside the header", four_by_one(20, 2), report(20, 2),
     set255(resized(four_by_one(20, 2), 20), {3, 4, 6, 7, 9, 10, 12, 13, 15, 16, 18, 19})},
    {"declared 10 of 66 bytes: cut inside the header", four_by_one(10, 2), report(10, 2),
     set255(resized(four_by_one(10, 2), 10), {3, 4, 6, 7, 9})},
    {"empty file", Bytes{}, report(0, 0), Bytes{}},
    // Under 14 bytes the missing header bytes read as zero: offset 0.
    {"8-byte file", Bytes{0x42, 0x4D, 0x08, 0, 0, 0, 0xAA, 0xBB}, report(8, 0),
     Bytes{0x42, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0xAA, 0xFF}},
    {"3-byte file", Bytes{0x42, 0x4D, 0x03}, report(3, 0), Bytes{0x42, 0xFF, 0xFF}},
    // Fields that do not fit a signed 32-bit value are refused.
    {"size 2^31", four_by_one(0x80000000u, 54), kRefused, Bytes{}},
    {"size 2^32-1", four_by_one(0xFFFFFFFFu, 54), kRefused, Bytes{}},
    {"offset 2^31", four_by_one(66, 0x80000000u), kRefused, Bytes{}},
    {"offset 2^32-1", four_by_one(66, 0xFFFFFFFFu), kRefused, Bytes{}},
};

// Empty when got holds want, else where they first differ.
std::string difference(const std::optional<Bytes>& got, const Bytes& want)
{
    if (!got)
        return "no output file";
    const std::size_t n = std::min(got->size(), want.size());
    const std::size_t at = std::mismatch(got->begin(), got->begin() + n, want.begin()).first - got->begin();
    if (at == n && got->size() == want.size())
        return "";
    return std::to_string(got->size()) + " bytes for " + std::to_string(want.size()) +
           (at < n ? ", first wrong byte at " + std::to_string(at) : "");
}

} // namespace

TEST(Bytes, OutputAndReportForEachHeader)
{
    for (const Case& c : kCases) {
        Workdir dir;
        dir.put(kIn, c.input);
        dir.put(kOut, Bytes(100, 7)); // an old output, always replaced
        const Outcome o = run_program(dir);
        EXPECT_EQ(o.out, c.out + kPrompt) << c.name;
        EXPECT_EQ(o.status, 0) << c.name;
        EXPECT_EQ(dir.get(kOut), c.output) << c.name;
    }
}

// A FIFO cannot seek back to its start once the header is read, and must
// still give what the same bytes give in a regular file: every case of the
// table, then pictures larger than a pipe holds (64 KiB), one of them over
// 1 MiB and one that holds fewer bytes than it declares.
TEST(Bytes, FifoInputGivesWhatAFileGives)
{
    if (windows())
        GTEST_SKIP() << "under Wine the seek back on a FIFO reports success, and the bytes "
                        "that the C runtime had read ahead are lost";
    if (node())
        GTEST_SKIP() << "Emscripten's file access under Node reads every file at a position, "
                        "which a FIFO refuses: it reads as empty";
    std::vector<Case> cases(std::begin(kCases), std::end(kCases));
    const Bytes large = bmp24(600, 600); // 1080054 bytes
    Bytes shorter = bmp24(256, 256);     // 196662 bytes
    put32(shorter, 2, 300000);
    cases.push_back({"600x600 picture", large, report(1080054, 54), recoloured(large, 54)});
    cases.push_back({"declared 300000 of 196662 bytes", shorter, report(300000, 54),
                     recoloured(resized(shorter, 300000), 54)});
    for (const Case& c : cases) {
        Workdir dir;
        const FifoWriter writer(dir, kIn, c.input);
        dir.put(kOut, Bytes(100, 7));
        const Outcome o = run_program(dir);
        EXPECT_EQ(o.out, c.out + kPrompt) << c.name;
        EXPECT_EQ(o.status, 0) << c.name;
        EXPECT_EQ(difference(dir.get(kOut), c.output), "") << c.name;
    }
}

// A size of 2^31 - 1 cannot be had under a 1 GiB address space (which still
// leaves room for valgrind): the header is still reported, then the load
// gives up and nothing is written.
// Node cannot start under that limit, as V8 reserves far more address space
// for any WebAssembly memory. There V8 caps the memory itself at 1 GiB
// (16384 pages of 64 KiB) whatever maximum the build sets, with its option
// after $BALLON_EXEC, which ends in node.
TEST(Bytes, AllocationFailureGivesErreurAndAnEmptyOutput)
{
    if (kAddressSanitizer && !node())
        GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
    if (windows())
        GTEST_SKIP() << "Windows has no address-space limit to set, and Wine cannot start under one";
    if (std::filesystem::path(program_argv().front()).filename() == "qemu-arm")
        GTEST_SKIP() << "qemu-arm cannot reserve its 32-bit guest's address space under the limit";
    Workdir dir;
    dir.put(kIn, four_by_one(0x7FFFFFFF, 54));
    std::optional<ScopedEnv> capped;
    if (node()) {
        const char* exec = std::getenv("BALLON_EXEC");
        capped.emplace("BALLON_EXEC", std::string(exec != nullptr ? exec : "") + " --wasm-max-mem-pages=16384");
    }
    const Outcome o = run_program(dir, Input::Empty, node() ? RLIM_INFINITY : rlim_t{1} << 30);
    EXPECT_EQ(o.out, report(0x7FFFFFFF, 54) + "erreur" + kPrompt);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(dir.get(kOut), Bytes{});
}

// The last group of the largest size that is accepted: its second byte is the
// last of the buffer, and stepping past it must not wrap the index.
TEST(Bytes, LastGroupOfTheLargestSize)
{
    if (under_valgrind())
        GTEST_SKIP() << "a 2 GiB run is too slow under valgrind";
    const std::uint32_t size = 0x7FFFFFFF;
    Workdir dir;
    struct statvfs fsinfo {};
    if (statvfs(dir.path().c_str(), &fsinfo) == 0 &&
        std::uint64_t{fsinfo.f_bavail} * fsinfo.f_frsize < std::uint64_t{size} + (256u << 20))
        GTEST_SKIP() << "needs 2 GiB of free space in " << dir.path();
    const Bytes input = four_by_one(size, size - 2);
    dir.put(kIn, input);
    const Outcome o = run_program(dir);
    EXPECT_EQ(o.out, report(size, size - 2) + kPrompt);
    EXPECT_EQ(o.status, 0);

    // The input's 66 bytes, then zeros, but for the one byte set at the end.
    Bytes want = resized(input, 1 << 20);
    std::ifstream f(dir.path(kOut), std::ios::binary);
    Bytes got(want.size());
    std::uint64_t at = 0;
    while (f.read(reinterpret_cast<char*>(got.data()), static_cast<std::streamsize>(got.size())) ||
           f.gcount() > 0) {
        const auto n = static_cast<std::size_t>(f.gcount());
        if (at + n == size)
            want[n - 1] = 255;
        ASSERT_TRUE(std::equal(got.begin(), got.begin() + n, want.begin()))
            << "in the MiB at byte " << at;
        at += n;
        std::fill(want.begin(), want.end(), 0);
    }
    EXPECT_EQ(at, size);
}

// Each phase of the groups against the start of the buffer, and each length
// of tail that whole 48-byte blocks can leave.
TEST(Bytes, EveryOffsetPhaseAndTailLength)
{
    for (std::uint32_t offset : {54u, 55u, 56u})
        for (std::uint32_t tail = 0; tail < 48; tail++) {
            const std::uint32_t size = offset + 2 * 48 + tail;
            Bytes input = resized(bmp24(17, 3), size);
            put32(input, 2, size);
            put32(input, 10, offset);
            const Bytes want = recoloured(input, offset);

            Workdir dir;
            dir.put(kIn, input);
            const Outcome o = run_program(dir);
            const std::string name = "offset " + std::to_string(offset) + ", tail " + std::to_string(tail);
            EXPECT_EQ(o.out, report(size, offset) + kPrompt) << name;
            EXPECT_EQ(o.status, 0) << name;
            EXPECT_EQ(dir.get(kOut), want) << name;
        }
}

// Buffers of 1 MiB and more are held in 2 MiB pages, their length rounded up:
// sizes either side of that threshold and of a 2 MiB boundary, each phase of
// the groups, and a file that holds less than it declares.
TEST(Bytes, LargeBuffers)
{
    constexpr std::uint32_t MiB = 1 << 20;
    struct Large {
        std::uint32_t size, offset, held; // held: the bytes the file really has
    };
    const Large cases[] = {
        {MiB - 1, 54, MiB - 1},
        {MiB, 55, MiB},
        {2 * MiB - 1, 56, 2 * MiB - 1},
        {2 * MiB, 54, 2 * MiB},
        {2 * MiB + 1, 55, 2 * MiB + 1},
        {4 * MiB + 2, 56, 3 * MiB - 5}, // short: the rest reads as zeros
    };
    for (const Large& c : cases) {
        Bytes input(c.held);
        for (std::uint32_t i = 14; i < c.held; i++)
            input[i] = static_cast<std::uint8_t>(1 + i % 253); // never 0 or 255
        input[0] = 'B';
        input[1] = 'M';
        put32(input, 2, c.size);
        put32(input, 10, c.offset);
        const Bytes want = recoloured(resized(input, c.size), c.offset);

        Workdir dir;
        dir.put(kIn, input);
        const Outcome o = run_program(dir);
        const std::string name = "size " + std::to_string(c.size) + ", offset " + std::to_string(c.offset) +
                                 ", " + std::to_string(c.held) + " bytes in the file";
        EXPECT_EQ(o.out, report(c.size, c.offset) + kPrompt) << name;
        EXPECT_EQ(o.status, 0) << name;
        const std::optional<Bytes> got = dir.get(kOut);
        ASSERT_TRUE(got) << name;
        ASSERT_EQ(got->size(), want.size()) << name;
        const auto diff = std::mismatch(got->begin(), got->end(), want.begin());
        EXPECT_TRUE(diff.first == got->end()) << name << ": first wrong byte at " << diff.first - got->begin();
    }
}
