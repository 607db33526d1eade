// The console side of a run: its messages, its wait for ENTER, and what a
// missing input or an unwritable output gives.
#include "harness.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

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

// A reader that goes away, as `ballon_jaune | head -n1` does, makes the
// console writes fail and changes nothing else. The picture is large enough
// that the closing prompt comes well after the first line has been read.
TEST(Run, ClosedStandardOutputChangesNothingElse)
{
    const Bytes picture = bmp24(1024, 1024); // 3 MiB, rows with no padding
    const std::string all = report(picture.size(), 54) + kPrompt;
    for (bool after_first_line : {false, true}) {
        const char* name = after_first_line ? "reader gone after the first line" : "reader gone before the start";
        Workdir dir;
        dir.put(kIn, picture);
        Program p(dir, Input::Pipe, RLIM_INFINITY, after_first_line ? Output::Read : Output::Gone);
        if (after_first_line) {
            ASSERT_TRUE(p.child().read_until(kOpened)) << name;
            p.child().close_output();
        }
        pause_briefly();
        EXPECT_TRUE(p.child().running()) << name << ": still waits for ENTER";
        p.child().type("\n");
        const Outcome o = p.wait();
        EXPECT_EQ(o.status, 0) << name;
        EXPECT_EQ(o.out, all.substr(0, o.out.size())) << name << ": what was read";
        EXPECT_EQ(dir.get(kOut), recoloured(picture, 54)) << name;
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

TEST(Run, UnwritableOutputIsSilent)
{
    Workdir dir;
    dir.put(kIn, bmp24(4, 1));
    ASSERT_EQ(symlink("/dev/full", dir.path(kOut).c_str()), 0);
    const Outcome o = run_program(dir);
    EXPECT_EQ(o.out, report(66, 54) + kPrompt);
    EXPECT_EQ(o.status, 0);
}

// On Linux the stream opens a directory and then reads nothing from it: a
// header of zeros. Windows refuses to open it, as for a missing input. Either
// way the output is empty.
TEST(Run, InputNameHeldByADirectory)
{
    Workdir dir;
    ASSERT_EQ(mkdir(dir.path(kIn).c_str(), 0755), 0);
    const Outcome o = run_program(dir);
    EXPECT_EQ(o.out, (windows() ? "erreur" : report(0, 0)) + kPrompt);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(dir.get(kOut), Bytes{});
}

namespace {

// Runs tmux on a private server that the test owns.
class Tmux {
public:
    explicit Tmux(const Workdir& dir) : socket_(dir.path("tmux.sock")), dir_(dir.path()) {}
    ~Tmux() { (*this)({"kill-server"}); } // may already be gone with its one session
    Outcome operator()(std::vector<std::string> args) const
    {
        args.insert(args.begin(), {"tmux", "-S", socket_});
        Child c(args, dir_, Input::Empty, RLIM_INFINITY, /*quiet=*/true);
        return c.wait();
    }

private:
    std::string socket_, dir_;
};

bool wait_for(const std::function<bool()>& done, int seconds = 60)
{
    for (int i = 0; i < seconds * 10; i++, usleep(100'000))
        if (done())
            return true;
    return false;
}

} // namespace

TEST(Run, WaitsForEnterInARealTerminal)
{
    if (access("/usr/bin/tmux", X_OK) != 0)
        GTEST_SKIP() << "needs tmux: apt-get install tmux";
    Workdir dir;
    dir.put(kIn, bmp24(4, 1));
    const std::string script = "cd \"$(dirname \"$0\")\" && \"$@\"; echo $? > status";
    dir.put("run.sh", Bytes(script.begin(), script.end()));

    std::vector<std::string> cmd = {"new-session", "-d", "-s", "bj", "-x", "100", "-y", "10",
                                    "sh", dir.path("run.sh")};
    for (const std::string& word : program_argv())
        cmd.push_back(word);
    const Tmux tmux(dir);

    // The screen shows lines, whatever ends them in the program.
    const std::string prompt = "Appuyer sur la toucher ENTREE pour finir!\n";
    const std::string lines = "fichier ouvert :ballon.BMP\nTaille du fichier = 66\nDebut de l'image = 54\n" + prompt;
    std::string screen;
    const auto prompted = [&] {
        screen = tmux({"capture-pane", "-p", "-t", "bj"}).out;
        return screen.find(prompt) != std::string::npos;
    };
    // As in Program, a start that hangs or ends before the prompt is taken
    // for a failed start of the wrapper and made again.
    const auto prompted_or_ended = [&] { return prompted() || dir.get("status").has_value(); };
    for (int start = 1;; start++) {
        std::filesystem::remove(dir.path("status"));
        ASSERT_EQ(tmux(cmd).status, 0);
        if (start_seconds() == 0 || start == kStarts || (wait_for(prompted_or_ended, start_seconds()) && prompted()))
            break;
        tmux({"kill-server"});
    }
    EXPECT_TRUE(wait_for(prompted)) << "screen:\n" << screen;
    EXPECT_NE(screen.find(lines), std::string::npos) << screen;
    pause_briefly();
    EXPECT_FALSE(dir.get("status")) << "ended before ENTER";

    ASSERT_EQ(tmux({"send-keys", "-t", "bj", "Enter"}).status, 0);
    EXPECT_TRUE(wait_for([&] { return dir.get("status").has_value(); })) << "did not end after ENTER";
    EXPECT_EQ(dir.get("status"), (Bytes{'0', '\n'}));
}
