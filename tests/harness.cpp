#include "harness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

namespace fs = std::filesystem;

namespace bj {
namespace {

// Valgrind is slow to start; nothing here should take this long otherwise.
// $BALLON_TIME_SCALE stretches it as it stretches CTest's time limits, up to
// a deadline that still fits poll's int of milliseconds.
constexpr std::int64_t kDeadlineMs = 300'000;

std::int64_t deadline_ms()
{
    static const std::int64_t ms = [] {
        const char* text = std::getenv("BALLON_TIME_SCALE");
        if (text == nullptr || *text == '\0')
            return kDeadlineMs;
        char* end = nullptr;
        errno = 0;
        const long scale = std::strtol(text, &end, 10);
        if (*end != '\0' || errno != 0 || scale < 1 || scale > 1000)
            throw std::runtime_error("BALLON_TIME_SCALE must be a whole number from 1 to 1000: " +
                                     std::string(text));
        return kDeadlineMs * scale;
    }();
    return ms;
}

// A write to a child that has already ended must fail, not kill the tests.
const bool sigpipe_ignored = [] { return signal(SIGPIPE, SIG_IGN) != SIG_ERR; }();

// glibc then fills fresh heap blocks with a non-zero byte, so that a buffer
// byte that the program never writes shows in its output.
const bool heap_dirtied = [] { return setenv("MALLOC_PERTURB_", "165", 1) == 0; }();

std::int64_t now_ms()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Splits text into words as a POSIX shell would, with no expansion: blanks
// part words; single quotes keep what they hold as it is; double quotes keep
// it too but for a backslash before $ ` " \ or a newline; a backslash
// outside quotes keeps the next character, and with a newline removes both.
// An unmatched quote is an error.
std::vector<std::string> shell_words(const std::string& text)
{
    std::vector<std::string> words;
    std::string word;
    bool in_word = false; // '' is an empty word, not none
    for (std::size_t i = 0; i < text.size(); i++) {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == '\n') {
            if (in_word)
                words.push_back(word);
            word.clear();
            in_word = false;
            continue;
        }
        if (c == '\\' && i + 1 < text.size()) { // as in sh, a last one is kept
            if (text[++i] != '\n') {
                word += text[i];
                in_word = true;
            }
            continue;
        }
        in_word = true;
        if (c != '\'' && c != '"') {
            word += c;
            continue;
        }
        for (i++;; i++) {
            if (i == text.size())
                throw std::runtime_error(std::string("BALLON_EXEC has an unmatched ") + c + ": " + text);
            if (text[i] == c)
                break;
            const bool escape = c == '"' && text[i] == '\\' && i + 1 < text.size() &&
                                std::strchr("$`\"\\\n", text[i + 1]) != nullptr;
            if (escape && text[++i] == '\n')
                continue;
            word += text[i];
        }
    }
    if (in_word)
        words.push_back(word);
    return words;
}

std::vector<std::string> wrapper()
{
    const char* exec = std::getenv("BALLON_EXEC");
    return exec != nullptr ? shell_words(exec) : std::vector<std::string>{};
}

// The contents of a regular file, or nothing if there is none by that name.
std::optional<Bytes> read_regular(const std::string& file)
{
    std::error_code ec;
    if (!fs::is_regular_file(file, ec))
        return std::nullopt;
    std::ifstream f(file, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

} // namespace

const std::string& program()
{
    static const std::string path = [] {
        const char* p = std::getenv("BALLON_PROGRAM");
        return std::string(p != nullptr && *p != '\0' ? p : BALLON_JAUNE_PATH);
    }();
    return path;
}

static bool program_ends_in(const std::string& suffix)
{
    const std::string& p = program();
    return p.size() > suffix.size() && p.compare(p.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool windows() { return program_ends_in(".exe"); }

bool node() { return program_ends_in(".js"); }

std::string report(long long size, long long offset)
{
    return kOpened + "Taille du fichier = " + std::to_string(size) + kEol + "Debut de l'image = " +
           std::to_string(offset) + kEol;
}

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : name_(name)
{
    if (const char* old = std::getenv(name))
        old_ = old;
    setenv(name, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv()
{
    if (old_)
        setenv(name_, old_->c_str(), 1);
    else
        unsetenv(name_);
}

Workdir::Workdir()
{
    std::string tmpl = (fs::temp_directory_path() / "ballon_test.XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr)
        throw std::runtime_error("mkdtemp: " + std::string(std::strerror(errno)));
    dir_ = tmpl;
}

Workdir::~Workdir()
{
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
}

std::string Workdir::path(const std::string& name) const { return dir_ + "/" + name; }

void Workdir::put(const std::string& name, const Bytes& bytes) const
{
    std::ofstream f(path(name), std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!f.flush())
        throw std::runtime_error("cannot write " + path(name));
}

std::optional<Bytes> Workdir::get(const std::string& name) const { return read_regular(path(name)); }

Child::Child(const std::vector<std::string>& argv, const std::string& dir, Input input,
             rlim_t address_space, bool quiet, Output output)
    : deadline_ms_(now_ms() + deadline_ms())
{
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    int out[2], in[2] = {-1, -1};
    if (pipe(out) != 0 || (input == Input::Pipe && pipe(in) != 0))
        throw std::runtime_error("pipe failed");
    const int empty = input == Input::Empty ? open("/dev/null", O_RDONLY) : -1;
    const int discard = quiet ? open("/dev/null", O_WRONLY) : -1;
    if (output == Output::Gone) {
        close(out[0]);
        out[0] = -1;
    }

    pid_ = fork();
    if (pid_ < 0)
        throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        // Only async-signal-safe calls from here to exec.
        for (int s = 1; s < NSIG; s++) // SIGPIPE, for one, is ignored here
            signal(s, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        dup2(out[1], 1);
        if (quiet)
            dup2(discard, 2);
        if (input == Input::Pipe)
            dup2(in[0], 0);
        else if (input == Input::Empty)
            dup2(empty, 0);
        else
            close(0);
        for (int fd = 3; fd < 256; fd++)
            close(fd);
        if (address_space != RLIM_INFINITY) {
            const rlimit limit{address_space, address_space};
            setrlimit(RLIMIT_AS, &limit);
        }
        if (chdir(dir.c_str()) != 0)
            _exit(126);
        execvp(args[0], args.data());
        _exit(127);
    }
    close(out[1]);
    out_fd_ = out[0];
    if (input == Input::Pipe) {
        close(in[0]);
        in_fd_ = in[1];
    }
    for (int fd : {empty, discard})
        if (fd >= 0)
            close(fd);
}

Child::~Child()
{
    if (!status_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (out_fd_ >= 0)
        close(out_fd_);
    if (in_fd_ >= 0)
        close(in_fd_);
}

bool Child::read_some()
{
    if (out_fd_ < 0)
        return false;
    pollfd p{out_fd_, POLLIN, 0};
    const std::int64_t left = deadline_ms_ - now_ms();
    if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) {
        ADD_FAILURE() << "child still writing at the deadline; output so far:\n" << out_;
        kill(pid_, SIGKILL);
        close(out_fd_);
        out_fd_ = -1;
        return false;
    }
    char buf[4096];
    const ssize_t n = read(out_fd_, buf, sizeof buf);
    if (n <= 0) {
        close(out_fd_);
        out_fd_ = -1;
        return false;
    }
    out_.append(buf, static_cast<std::size_t>(n));
    return true;
}

bool Child::read_until(const std::string& text)
{
    while (out_.find(text) == std::string::npos)
        if (!read_some())
            return false;
    return true;
}

bool Child::started_within(int ms)
{
    pollfd p{out_fd_, POLLIN, 0};
    return out_fd_ >= 0 && poll(&p, 1, ms) > 0;
}

bool Child::ended_silently()
{
    if (!out_.empty() || read_some())
        return false;
    return wait().status != 0;
}

bool Child::running()
{
    if (status_)
        return false;
    int st;
    if (waitpid(pid_, &st, WNOHANG) == pid_) {
        status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        return false;
    }
    return true;
}

void Child::type(const std::string& text)
{
    ASSERT_GE(in_fd_, 0) << "no input pipe";
    ASSERT_EQ(write(in_fd_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
}

void Child::close_input()
{
    if (in_fd_ >= 0)
        close(in_fd_);
    in_fd_ = -1;
}

void Child::close_output()
{
    if (out_fd_ >= 0)
        close(out_fd_);
    out_fd_ = -1;
}

Outcome Child::wait()
{
    while (read_some()) {
    }
    while (running()) {
        if (now_ms() > deadline_ms_) {
            ADD_FAILURE() << "child did not end by the deadline";
            kill(pid_, SIGKILL);
        }
        usleep(2000);
    }
    return {out_, *status_};
}

bool wrapped() { return !wrapper().empty(); }

bool under_valgrind()
{
    const auto words = wrapper();
    return !words.empty() && fs::path(words[0]).filename() == "valgrind";
}

int start_seconds()
{
    const char* s = std::getenv("BALLON_START_SECONDS");
    return s != nullptr ? std::atoi(s) : 0;
}

void start_retried(const std::function<void()>& start, const std::function<const char*(int seconds)>& failed)
{
    for (int attempt = 1;; attempt++) {
        start();
        if (::testing::Test::HasFatalFailure() || start_seconds() == 0 || attempt == kStarts)
            return;
        const char* why = failed(start_seconds());
        if (why == nullptr)
            return;
        std::fprintf(stderr, "start %d of %d %s: starting again\n", attempt, kStarts, why);
    }
}

FifoWriter::FifoWriter(const Workdir& dir, const std::string& name, const Bytes& bytes)
{
    const std::string fifo = dir.path(name);
    if (mkfifo(fifo.c_str(), 0644) != 0)
        throw std::runtime_error("mkfifo " + fifo + ": " + std::strerror(errno));
    pid_ = fork();
    if (pid_ < 0)
        throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        // Only async-signal-safe calls here. SIGPIPE stays ignored, as in the
        // tests: a reader that stops early ends the writer with EPIPE.
        for (int fd = 3; fd < 256; fd++)
            close(fd);
        const int fd = open(fifo.c_str(), O_WRONLY);
        for (std::size_t at = 0; fd >= 0 && at < bytes.size();) {
            const ssize_t n = write(fd, bytes.data() + at, bytes.size() - at);
            if (n <= 0)
                _exit(1);
            at += static_cast<std::size_t>(n);
        }
        _exit(fd >= 0 ? 0 : 1);
    }
}

FifoWriter::~FifoWriter()
{
    kill(pid_, SIGKILL); // in vain if it has ended, as it should have
    waitpid(pid_, nullptr, 0);
}

Program::Snapshot Program::snapshot(const std::string& file)
{
    struct stat st {};
    if (stat(file.c_str(), &st) != 0)
        return {std::nullopt, 0, 0};
    return {read_regular(file), st.st_mode & S_IFMT, st.st_mtim.tv_sec * 1'000'000'000LL + st.st_mtim.tv_nsec};
}

std::vector<std::string> program_argv()
{
    auto argv = wrapper();
    argv.push_back(program());
    return argv;
}

// With $BALLON_SEED_DIR set, every input a test gives the program is kept
// there too, named by its contents: the fuzzer's seeds.
static void keep_as_seed(const std::optional<Bytes>& input)
{
    const char* seeds = std::getenv("BALLON_SEED_DIR");
    if (seeds == nullptr || !input)
        return;
    const std::string text(input->begin(), input->end());
    char name[32];
    std::snprintf(name, sizeof name, "%016zx.bmp", std::hash<std::string>{}(text));
    std::ofstream(std::string(seeds) + "/" + name, std::ios::binary) << text;
}

Program::Program(const Workdir& dir, Input input, rlim_t address_space, Output output)
    : input_path_(dir.path(kIn)), before_(snapshot(input_path_))
{
    keep_as_seed(before_.bytes);
    // The program prints its first line before it reads or writes much, and
    // prints something before it ends, so silence means its wrapper never
    // got it going.
    start_retried(
        [&] {
            child_.reset(); // kills a hung start first
            child_ = std::make_unique<Child>(program_argv(), dir.path(), input, address_space, false, output);
        },
        [&](int seconds) -> const char* {
            if (output == Output::Gone)
                return nullptr; // no output to see
            return !child_->started_within(seconds * 1000) ? "printed nothing in time"
                   : child_->ended_silently()              ? "ended at once, printing nothing"
                                                           : nullptr;
        });
}

Outcome Program::wait()
{
    Outcome o = child_->wait();
    const Snapshot after = snapshot(input_path_);
    EXPECT_EQ(after.type, before_.type) << kIn << " was replaced";
    EXPECT_TRUE(after.bytes == before_.bytes) << kIn << " was changed";
    // A FIFO's time changes as its writer writes into it.
    if (before_.type != S_IFIFO) {
        EXPECT_EQ(after.mtime_ns, before_.mtime_ns) << kIn << " was touched";
    }
    return o;
}

Outcome run_program(const Workdir& dir, Input input, rlim_t address_space)
{
    Program p(dir, input, address_space);
    return p.wait();
}

Bytes bmp24(int width, int height)
{
    const int row = (width * 3 + 3) / 4 * 4;
    const std::uint32_t size = 54 + static_cast<std::uint32_t>(row * height);
    Bytes b(size, 0);
    b[0] = 'B';
    b[1] = 'M';
    put32(b, 2, size);
    put32(b, 10, 54);
    put32(b, 14, 40);
    put32(b, 18, static_cast<std::uint32_t>(width));
    put32(b, 22, static_cast<std::uint32_t>(height));
    b[26] = 1;
    b[28] = 24;
    put32(b, 34, size - 54);
    // Pixel and padding bytes 1, 2, 3, ... in file order; never 0 or 255.
    for (std::uint32_t i = 54; i < size; i++)
        b[i] = static_cast<std::uint8_t>(1 + (i - 54) % 254);
    return b;
}

void put32(Bytes& bytes, std::size_t at, std::uint32_t value)
{
    for (int k = 0; k < 4; k++)
        bytes.at(at + k) = static_cast<std::uint8_t>(value >> (8 * k));
}

Bytes resized(Bytes bytes, std::size_t n)
{
    bytes.resize(n, 0);
    return bytes;
}

Bytes set255(Bytes bytes, std::initializer_list<std::size_t> indices)
{
    for (std::size_t i : indices)
        bytes.at(i) = 255;
    return bytes;
}

Bytes recoloured(Bytes bytes, std::size_t offset)
{
    for (std::size_t i = offset; i < bytes.size(); i++)
        if ((i - offset) % 3 != 0)
            bytes[i] = 255;
    return bytes;
}

} // namespace bj
