// The desktop's thumbnailer script as a file manager runs it: on everything
// named *.vxa in a folder it opens, whatever that is, and on names that a
// program could read as options.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "support/random_bytes.h"
#include "support/run.h"
#include "support/tempdir.h"

namespace {

struct outcome {
    bool ended = false;       // by itself, within the time allowed
    int status = -1;          // its exit status, -1 when it did not exit
    bool left_behind = false; // a process it started was still there after it
    std::string err;
};

// Runs the thumbnailer with these arguments in folder cwd, as the leader of
// a process group of its own.  A run takes milliseconds; the generous bound
// only turns a hang into a failure.  When it is not over by then it is sent
// SIGTERM, as a file manager ends a thumbnailer that takes too long, and
// whatever of its group is still there afterwards counts as left behind
// (then killed).
outcome thumbnail(const temp_dir& dir, const std::string& cwd, const std::vector<std::string>& args)
{
    const std::string err_file = dir.file("thumbnailer.err");
    std::vector<std::string> words = {"sh", VEXA_THUMBNAILER};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    const std::string vexa2png = program_path("vexa2png");

    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        const int in = open("/dev/null", O_RDWR);
        const int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || err < 0 || chdir(cwd.c_str()) != 0)
            _exit(127);
        dup2(in, 0);
        dup2(in, 1);
        dup2(err, 2);
        setenv("VEXA2PNG", vexa2png.c_str(), 1);
        execv("/bin/sh", argv.data());
        _exit(127);
    }
    outcome o;
    if (pid < 0)
        return o;
    setpgid(pid, pid);  // (the child does it too: whichever comes first)

    int wstatus = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!o.ended && std::chrono::steady_clock::now() < deadline) {
        o.ended = waitpid(pid, &wstatus, WNOHANG) == pid;
        if (!o.ended)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!o.ended) {
        kill(pid, SIGTERM);
        waitpid(pid, &wstatus, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    o.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    o.left_behind = kill(-pid, 0) == 0 || errno != ESRCH;
    kill(-pid, SIGKILL);
    o.err = read_file(err_file);
    return o;
}

struct refusal {
    const char* name;
    void (*make)(const std::string& path);  // makes x.vxa
    std::vector<std::string> args;          // X stands for x.vxa's path
    int status;
    const char* err;                        // X as above
};

void fifo(const std::string& path)
{
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
}
void link_to_zero(const std::string& path)
{
    ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0);
}
void link_to_nothing(const std::string& path)
{
    ASSERT_EQ(symlink("no-such-file", path.c_str()), 0);
}
void folder(const std::string& path)
{
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
}
void picture(const std::string& path)
{
    write_file(path, random_bytes(576, 1));
}

std::string with_path(std::string text, const std::string& path)
{
    for (std::size_t at = text.find('X'); at != std::string::npos; at = text.find('X', at + path.size()))
        text.replace(at, 1, path);
    return text;
}

// What is not a regular file is refused at once, without a wait, a reader
// that never ends or a process left running; so are a size that is not a
// number and a wrong number of arguments.  No thumbnail is written.
TEST(Thumbnailer, RefusesAtOnceWhatItCannotThumbnail)
{
    const refusal cases[] = {
        {"a FIFO", fifo, {"128", "X", "OUT"}, 2, "vexa-thumbnailer: X is not a regular file\n"},
        {"a link to /dev/zero", link_to_zero, {"128", "X", "OUT"}, 2, "vexa-thumbnailer: X is not a regular file\n"},
        {"a link to nothing", link_to_nothing, {"128", "X", "OUT"}, 2, "vexa-thumbnailer: X is not a regular file\n"},
        {"a folder", folder, {"128", "X", "OUT"}, 2, "vexa-thumbnailer: X is not a regular file\n"},
        {"a size that is no number", picture, {"12x", "X", "OUT"}, 1,
         "vexa-thumbnailer: the size \"12x\" is not a whole number\n"},
        {"a negative size", picture, {"-128", "X", "OUT"}, 1,
         "vexa-thumbnailer: the size \"-128\" is not a whole number\n"},
        {"two arguments", picture, {"128", "X"}, 1, "usage: vexa-thumbnailer size input output\n"},
    };
    for (const refusal& c : cases) {
        SCOPED_TRACE(c.name);
        temp_dir dir;
        const std::string in = dir.file("x.vxa"), out = dir.file("x.png");
        c.make(in);
        std::vector<std::string> args;
        for (const std::string& a : c.args)
            args.push_back(a == "X" ? in : a == "OUT" ? out : a);
        const outcome o = thumbnail(dir, dir.path(), args);
        EXPECT_TRUE(o.ended) << "still running after 30 s";
        EXPECT_FALSE(o.left_behind);
        EXPECT_EQ(o.status, c.status);
        EXPECT_EQ(o.err, with_path(c.err, in));
        EXPECT_FALSE(file_exists(out));
    }
}

// The thumbnail that vexa2png itself writes at a scale, for comparison.
std::string png_at_scale(const temp_dir& dir, const std::string& vexa, int scale)
{
    write_file(dir.file("ref.vxa"), vexa);
    run_result r = run_program(program_path("vexa2png"), {"vexa2png", "-scale:" + std::to_string(scale),
                                                          dir.file("ref.vxa"), dir.file("ref.png")});
    EXPECT_EQ(r.status, 0) << r.err;
    return read_file(dir.file("ref.png"));
}

std::string contents(const std::string& path)
{
    return file_exists(path) ? read_file(path) : "(no file)";
}

// Removes a file made outside the temporary folder, whatever happens.
struct removed_at_end {
    std::string path;
    ~removed_at_end() { unlink(path.c_str()); }
};

// Names that vexa2png would read as options, "-x.vxa" and a name directly
// under "/" ("/x.vxa"), input and output alike, still give the thumbnail.
TEST(Thumbnailer, NamesThatLookLikeOptionsAreThumbnailed)
{
    temp_dir dir;
    const std::string vexa = random_bytes(576, 7);
    const std::string want = png_at_scale(dir, vexa, 2);

    write_file(dir.file("-x.vxa"), vexa);
    outcome o = thumbnail(dir, dir.path(), {"96", "-x.vxa", "-x.png"});
    EXPECT_TRUE(o.ended);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(contents(dir.file("-x.png")), want);

    if (access("/", W_OK) != 0)
        GTEST_SKIP() << "names directly under / need a / that this user can write to (root)";
    const std::string stem = "/vexa-thumbnailer-test-" + std::to_string(getpid());
    removed_at_end in{stem + ".vxa"}, out{stem + ".png"};
    write_file(in.path, vexa);
    o = thumbnail(dir, dir.path(), {"96", in.path, out.path});
    EXPECT_TRUE(o.ended);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(contents(out.path), want);
}

}  // namespace
