// Runs the built program end to end in a private folder and inspects what it
// leaves behind.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define BJ_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BJ_ASAN 1
#endif
#endif

namespace bj {

#ifdef BJ_ASAN
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif

using Bytes = std::vector<std::uint8_t>;

// The program under test: $BALLON_PROGRAM if set (the Windows build, say),
// else the one built beside the tests.
const std::string& program();
// True when that is a Windows program, whose console lines end in CR LF.
bool windows();
// True when that is a JavaScript program for Node (a WebAssembly build).
bool node();

inline const std::string kIn = "ballon.BMP";
inline const std::string kOut = "ballon_jaune.BMP";
inline const std::string kEol = windows() ? "\r\n" : "\n";
inline const std::string kOpened = "fichier ouvert :ballon.BMP" + kEol;
inline const std::string kPrompt = "Appuyer sur la toucher ENTREE pour finir!" + kEol;

// The three lines of a successful load.
std::string report(long long size, long long offset);

// Sets an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// A fresh temporary folder, removed with its contents.
class Workdir {
public:
    Workdir();
    ~Workdir();
    Workdir(const Workdir&) = delete;
    Workdir& operator=(const Workdir&) = delete;

    std::string path(const std::string& name) const;
    const std::string& path() const { return dir_; }
    void put(const std::string& name, const Bytes& bytes) const;
    // The contents of a regular file, or nothing if there is none by that name.
    std::optional<Bytes> get(const std::string& name) const;

private:
    std::string dir_;
};

enum class Input {
    Closed, // no file descriptor 0 at all
    Empty,  // an empty file: end of input at the first read
    Pipe,   // a pipe that the test writes to and closes
};

enum class Output {
    Read, // a pipe that the test reads
    Gone, // a pipe whose reader has gone before the start
};

struct Outcome {
    std::string out; // everything written to standard output
    int status;      // exit status, or 128 + signal number
};

// A child process whose standard output is captured. Waits at most a
// generous deadline in total, then kills the child and reports a failure.
class Child {
public:
    // A quiet child's standard error is thrown away. It starts as from a
    // shell: every signal at its default and none blocked.
    Child(const std::vector<std::string>& argv, const std::string& dir, Input input,
          rlim_t address_space = RLIM_INFINITY, bool quiet = false, Output output = Output::Read);
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // Reads standard output until it holds text; false at its end.
    bool read_until(const std::string& text);
    // True once there is output to read, or its end, within ms.
    bool started_within(int ms);
    // Once started: true when it ended with a failure and printed nothing.
    bool ended_silently();
    bool running();
    void type(const std::string& text);
    void close_input();
    // The reader goes away: later writes to standard output fail.
    void close_output();
    Outcome wait();

private:
    bool read_some();

    pid_t pid_ = -1;
    int out_fd_ = -1;
    int in_fd_ = -1;
    std::string out_;
    std::optional<int> status_;
    std::int64_t deadline_ms_;
};

// Makes name in dir a FIFO and feeds it bytes from a child process, as
// `cat picture > ballon.BMP &` would: the child waits in open() for a reader
// and ends at the first failed write. It is killed if it is still there when
// this goes, so a program that never opens the FIFO cannot hang the test.
class FifoWriter {
public:
    FifoWriter(const Workdir& dir, const std::string& name, const Bytes& bytes);
    ~FifoWriter();
    FifoWriter(const FifoWriter&) = delete;
    FifoWriter& operator=(const FifoWriter&) = delete;

private:
    pid_t pid_ = -1;
};

// Starts ballon_jaune in dir, behind the wrapper command in $BALLON_EXEC if
// set (valgrind or wine, for two), split into words as a shell would, with
// quotes and backslashes but no expansion. The test's ballon.BMP must be
// left as it was. With $BALLON_START_SECONDS set, a start that prints
// nothing in that time, or that fails without printing a byte, is taken for
// a failed start of the wrapper and is made again (unless there is no
// output to see): see start_retried.
class Program {
public:
    explicit Program(const Workdir& dir, Input input = Input::Pipe,
                     rlim_t address_space = RLIM_INFINITY, Output output = Output::Read);
    Child& child() { return *child_; }
    // Reaps the program and checks that its input file is unchanged.
    Outcome wait();

private:
    struct Snapshot {
        std::optional<Bytes> bytes; // of a regular file
        unsigned type;              // the S_IFMT bits, or 0 if there is none
        std::int64_t mtime_ns;
    };
    static Snapshot snapshot(const std::string& file);
    std::string input_path_;
    Snapshot before_;
    std::unique_ptr<Child> child_;
};

Outcome run_program(const Workdir& dir, Input input = Input::Empty,
                    rlim_t address_space = RLIM_INFINITY);

// True when the program runs behind a wrapper such as valgrind.
bool wrapped();
// True when that wrapper is valgrind, which makes a run many times slower.
bool under_valgrind();
// The command that runs the program: the wrapper's words, then its path.
std::vector<std::string> program_argv();
// How many times a start that hangs is tried, and how long each may take to
// print something: 0 without $BALLON_START_SECONDS, and then no retry.
constexpr int kStarts = 3;
int start_seconds();
// Wine, for one, hangs now and then at its first start, and about once in
// 5000 starts cannot map the address it needs and exits 1, printing
// nothing. So with $BALLON_START_SECONDS set, a start is made again, up to
// kStarts in all, while failed(seconds) names what went wrong in that time;
// start() undoes the last start first. It stops at a fatal failure.
void start_retried(const std::function<void()>& start, const std::function<const char*(int seconds)>& failed);

// A 24-bit bottom-up BMP whose pixel and padding bytes all differ from their
// neighbours and from 255, so that any byte that moves or is missed shows.
Bytes bmp24(int width, int height);
void put32(Bytes& bytes, std::size_t at, std::uint32_t value);
// The first n bytes, followed by zeros where the bytes run out.
Bytes resized(Bytes bytes, std::size_t n);
Bytes set255(Bytes bytes, std::initializer_list<std::size_t> indices);
// The rule, for pictures too large to write out: byte i of [offset, end)
// becomes 255 unless i - offset is a multiple of 3.
Bytes recoloured(Bytes bytes, std::size_t offset);

} // namespace bj
