// The console side of a run: its messages, its wait for ENTER, and what a
// missing input or an unwritable output gives.
#include "harness.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

using namespace bj;

namespace {

// Long enough for a program that fails to wait to have ended, even under
// valgrind; a liveness check, not a timing.
void pause_briefly() { usleep(wrapped() ? 1'000'000 : 200'000); }

// Reads n bytes from a FIFO as the writer writes them, until it has ended.
Bytes drain(const std::string& fifo, std::size_t n, Child& writer)
{
    Bytes got;
    const int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    while (fd >= 0 && got.size() < n) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) {
            if (!writer.running())
                break;
            continue;
        }
        std::uint8_t buf[65536];
        const ssize_t k = read(fd, buf, sizeof buf);
        if (k > 0)
            got.insert(got.end(), buf, buf + k);
        else if (p.revents & POLLHUP)
            break; // the writer has closed it
    }
    if (fd >= 0)
        close(fd);
    return got;
}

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
// console writes fail and changes nothing else. Where the reader has gone
// before the start, nothing is ever read: the status, the copy and the end
// of the run are all there is to see. In the second case the output file is
// a FIFO, which the test drains only once it has closed the reader: the
// program cannot print its closing prompt before then, and what the reader
// got must be the start of the console text.
TEST(Run, ClosedStandardOutputChangesNothingElse)
{
    const Bytes picture = bmp24(256, 256); // 196662 bytes, more than a pipe holds
    const Bytes want = recoloured(picture, 54);
    for (bool after_first_line : {false, true}) {
        const char* name = after_first_line ? "reader gone after the first line" : "reader gone before the start";
        if (after_first_line && node())
            GTEST_SKIP() << "the case of a reader gone before the start ran above; Emscripten's file "
                            "access under Node writes every file at a position, which a FIFO refuses, "
                            "so no FIFO can hold the program back here";
        Workdir dir;
        dir.put(kIn, picture);
        if (after_first_line) {
            ASSERT_EQ(mkfifo(dir.path(kOut).c_str(), 0644), 0);
        }
        Program p(dir, Input::Pipe, RLIM_INFINITY, after_first_line ? Output::Read : Output::Gone);
        std::optional<Bytes> written;
        if (after_first_line) {
            ASSERT_TRUE(p.child().read_until(kOpened)) << name;
            p.child().close_output();
            written = drain(dir.path(kOut), want.size(), p.child());
        }
        pause_briefly();
        EXPECT_TRUE(p.child().running()) << name << ": still waits for ENTER";
        p.child().type("\n");
        const Outcome o = p.wait();
        EXPECT_EQ(o.status, 0) << name;
        EXPECT_EQ(after_first_line ? written : dir.get(kOut), want) << name;
        if (after_first_line) {
            const std::string all = report(picture.size(), 54) + kPrompt;
            EXPECT_EQ(o.out, all.substr(0, o.out.size())) << name << ": what was read";
            EXPECT_LT(o.out.size(), all.size()) << name << ": the prompt came after the reader had gone";
        }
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

// $BALLON_EXEC is read as shell words, so that it can name a wrapper in a
// folder whose name has a space, an accent and an @, quoted or escaped, and
// give it arguments with spaces and quotes. The wrapper keeps its first
// argument in a file and runs the rest: the program, behind the wrapper that
// the suite runs it under, if any.
TEST(Run, WrapperNamedInShellWords)
{
    Workdir dir;
    const Bytes picture = bmp24(4, 1);
    dir.put(kIn, picture);
    const std::string folder = dir.path("job@2 copié/ballon jaune");
    std::filesystem::create_directories(folder);
    const std::string wrap = folder + "/wrap.sh";
    const std::string script = "#!/bin/sh\nprintf '%s' \"$1\" > \"$(dirname \"$0\")/first\"\nshift\nexec \"$@\"\n";
    dir.put("job@2 copié/ballon jaune/wrap.sh", Bytes(script.begin(), script.end()));
    ASSERT_EQ(chmod(wrap.c_str(), 0755), 0);
    std::string escaped; // every blank behind a backslash
    for (char c : wrap)
        escaped += c == ' ' ? "\\ " : std::string(1, c);

    const struct {
        std::string exec, first;
    } spellings[] = {
        {"'" + wrap + "' -q", "-q"},
        {"\"" + wrap + "\" \"l'un \\\"et\\\" \\\\ l'autre\"", "l'un \"et\" \\ l'autre"},
        {escaped + "  \t un\\ mot\\\\'tout  '\"$HOME\"", "un mot\\tout  $HOME"},
    };
    const char* suite = std::getenv("BALLON_EXEC");
    for (const auto& s : spellings) {
        const ScopedEnv exec("BALLON_EXEC", s.exec + (suite != nullptr ? std::string(" ") + suite : ""));
        std::filesystem::remove(folder + "/first");
        const Outcome o = run_program(dir);
        EXPECT_EQ(o.out, report(66, 54) + kPrompt) << s.exec;
        EXPECT_EQ(o.status, 0) << s.exec;
        EXPECT_EQ(dir.get(kOut), recoloured(picture, 54)) << s.exec;
        EXPECT_EQ(dir.get("job@2 copié/ballon jaune/first"), Bytes(s.first.begin(), s.first.end())) << s.exec;
    }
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
    ASSERT_NO_FATAL_FAILURE(start_retried(
        [&] {
            tmux({"kill-server"}); // a hung start, if any
            std::filesystem::remove(dir.path("status"));
            ASSERT_EQ(tmux(cmd).status, 0);
        },
        [&](int seconds) -> const char* {
            return !wait_for(prompted_or_ended, seconds) ? "showed nothing in time"
                   : !prompted()                          ? "ended before its prompt"
                                                          : nullptr;
        }));
    EXPECT_TRUE(wait_for(prompted)) << "screen:\n" << screen;
    EXPECT_NE(screen.find(lines), std::string::npos) << screen;
    pause_briefly();
    EXPECT_FALSE(dir.get("status")) << "ended before ENTER";

    ASSERT_EQ(tmux({"send-keys", "-t", "bj", "Enter"}).status, 0);
    EXPECT_TRUE(wait_for([&] { return dir.get("status").has_value(); })) << "did not end after ENTER";
    EXPECT_EQ(dir.get("status"), (Bytes{'0', '\n'}));
}
