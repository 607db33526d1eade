// The console side of a run: its messages, its wait for ENTER, and what a
// missing input or an unwritable output gives.
#include "harness.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

using namespace bj;

namespace {

// Long enough for a program that fails to wait to have ended, even under
// valgrind; a liveness check, not a timing.
void pause_briefly() { usleep(wrapped() ? 1'000'000 : 200'000); }

} // namespace

TEST(Run, ReportsHeaderAndEndsAtEndOfInput)
{
    for (Input input : {Input::Closed, Input::Empty}) {
        Workdir dir;
        dir.put(kIn, bmp24(4, 1));
        const Outcome o = run_program(dir, input);
        const char* name = input == Input::Closed ? "closed input" : "empty input";
        EXPECT_EQ(o.out, report(66, 54) + kPrompt) << name;
        EXPECT_EQ(o.status, 0) << name;
        EXPECT_TRUE(dir.get(kOut).has_value()) << name;
    }
}

TEST(Run, WaitsForEnterAndDiscardsWhatWasTyped)
{
    Workdir dir;
    dir.put(kIn, bmp24(4, 1));
    Program p(dir, Input::Pipe);
    ASSERT_TRUE(p.child().read_until(kPrompt));
    pause_briefly();
    EXPECT_TRUE(p.child().running()) << "ended without ENTER";

    p.child().type("oui merci");
    pause_briefly();
    EXPECT_TRUE(p.child().running()) << "ended before the end of line";

    p.child().type("\nsuite\n");
    const Outcome o = p.wait();
    EXPECT_EQ(o.out, report(66, 54) + kPrompt);
    EXPECT_EQ(o.status, 0);
}

TEST(Run, EndsWhenInputIsClosedWhileWaiting)
{
    Workdir dir;
    dir.put(kIn, bmp24(4, 1));
    Program p(dir, Input::Pipe);
    ASSERT_TRUE(p.child().read_until(kPrompt));
    p.child().type("sans fin de ligne");
    p.child().close_input();
    const Outcome o = p.wait();
    EXPECT_EQ(o.out, report(66, 54) + kPrompt);
    EXPECT_EQ(o.status, 0);
}

TEST(Run, MissingInputGivesErreurAndAnEmptyOutput)
{
    for (bool old_output : {false, true}) {
        Workdir dir;
        if (old_output)
            dir.put(kOut, bmp24(2, 2));
        Program p(dir, Input::Pipe);
        ASSERT_TRUE(p.child().read_until(kPrompt));
        pause_briefly();
        EXPECT_TRUE(p.child().running()) << "still waits for ENTER";
        p.child().type("\n");
        const Outcome o = p.wait();
        EXPECT_EQ(o.out, "erreur" + kPrompt);
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(dir.get(kOut), Bytes{}) << (old_output ? "old output truncated" : "output created");
    }
}

TEST(Run, OutputNameHeldByADirectoryIsSilent)
{
    Workdir dir;
    dir.put(kIn, bmp24(4, 1));
    ASSERT_EQ(mkdir(dir.path(kOut).c_str(), 0755), 0);
    const Outcome o = run_program(dir);
    EXPECT_EQ(o.out, report(66, 54) + kPrompt);
    EXPECT_EQ(o.status, 0);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path(kOut)));
}
