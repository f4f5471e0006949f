// Files replaced whole: txt2vexa and vexascreen png writing over old files
// of every kind (other users' among them), killed at each step of the
// replacement, with each file call failing in turn
// (tests/support/fault_shim.cpp), and on a full disk; two writers of one
// file written in place; and every program that writes a file, given the
// name of one of its own descriptors.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <map>
#include <poll.h>
#include <ostream>
#include <string>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "support/run.h"
#include "support/tempdir.h"

namespace {

using env_map = std::map<std::string, std::string>;

// The names in a folder, hidden ones included, sorted.
std::vector<std::string> names_in(const std::string& dir)
{
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    if (d == nullptr)
        return names;
    while (dirent* e = readdir(d)) {
        const std::string n = e->d_name;
        if (n != "." && n != "..")
            names.push_back(n);
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// The same bytes; else their lengths and where they first differ (a
// picture's bytes are no message to read).
::testing::AssertionResult same_bytes(const std::string& got, const std::string& want)
{
    if (got == want)
        return ::testing::AssertionSuccess();
    std::size_t at = 0;
    while (at < got.size() && at < want.size() && got[at] == want[at])
        ++at;
    return ::testing::AssertionFailure() << got.size() << " bytes where " << want.size()
                                         << " were wanted, the first difference at byte " << at;
}

// A program that writes one file: its name, how it is run on a target, and
// the bytes that it writes there.
struct writer {
    const char* name;
    bool png;
};

void PrintTo(const writer& w, std::ostream* os) { *os << w.name; }

// The line a writer says: txt2vexa, a machine program, gives the machine's
// line alone; the front-ends give the host's reason after the name.
std::string said(const char* program, const std::string& line, int err)
{
    if (std::string(program) == "txt2vexa")
        return line + "\r\n";
    return line + ": " + std::strerror(err) + "\r\n";
}

class Replace : public ::testing::TestWithParam<writer> {
protected:
    void SetUp() override
    {
        mkdir(dir.file("in").c_str(), 0755);
        mkdir(dir.file("out").c_str(), 0755);
        std::string picture;
        for (int row = 0; row < 48; ++row)
            picture.append(12, '%').append(12, '.').append(12, '/').append(12, ' ').append(1, '\n');
        write_file(dir.file("in/face.txt"), picture);
        if (GetParam().png) {
            write_file(dir.file("in/screen"), std::string(65536, '\x1b'));
        }
        // What a plain run writes.
        run_result r = run(dir.file("in/new"));
        ASSERT_EQ(r.status, 0) << r.err;
        fresh = read_file(dir.file("in/new"));
        ASSERT_FALSE(fresh.empty());
        unlink(dir.file("in/new").c_str());
    }

    run_result run(const std::string& target, env_map env = {}) const
    {
        if (GetParam().png) {
            env["VEXA_SCREEN"] = dir.file("in/screen");
            return run_program(program_path("vexascreen"), {"vexascreen", "png", target}, env);
        }
        return run_program(program_path("txt2vexa"), {"txt2vexa", dir.file("in/face.txt"), target}, env);
    }

    // The same with the fault seam loaded.
    run_result run_faulty(const std::string& target, env_map env) const
    {
        env["LD_PRELOAD"] = VEXA_FAULT_SHIM;
        const char* asan = std::getenv("ASAN_OPTIONS");
        env["ASAN_OPTIONS"] = std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0";
        return run(target, env);
    }

    // The steps of a plain run over target, with the seam counting.
    std::vector<std::string> steps(const std::string& target, env_map env = {})
    {
        const std::string log = dir.file("in/steps");
        unlink(log.c_str());
        env["VEXA_FAULT_LOG"] = log;
        run_result r = run_faulty(target, env);
        EXPECT_EQ(r.status, 0) << r.err;
        return lines_of(read_file(log));
    }

    // A run as the user and group 65534 (nobody), in no other group, where
    // the folders let it read the input and make files in out/.
    run_result run_as_nobody(const std::string& target) const
    {
        chmod(dir.path().c_str(), 0755);
        chmod(dir.file("in").c_str(), 0777);
        chmod(dir.file("out").c_str(), 0777);
        chmod(dir.file("in/face.txt").c_str(), 0644);
        if (GetParam().png)
            chmod(dir.file("in/screen").c_str(), 0644);
        std::vector<std::string> argv = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
        if (GetParam().png)
            argv.insert(argv.end(), {program_path("vexascreen"), "png", target});
        else
            argv.insert(argv.end(), {program_path("txt2vexa"), dir.file("in/face.txt"), target});
        return run_program("/usr/bin/setpriv", argv, {{"VEXA_SCREEN", dir.file("in/screen")}});
    }

    // The seam's settings for a file system with or without O_TMPFILE.
    static env_map file_system(bool have_tmpfile)
    {
        return have_tmpfile ? env_map{} : env_map{{"VEXA_FAULT_NO_TMPFILE", "1"}};
    }

    // The steps of a run that replaces the old file at target.
    std::vector<std::string> plan_over_old(const std::string& target, const env_map& env)
    {
        write_file(target, old);
        return steps(target, env);
    }

    temp_dir dir;
    std::string fresh;
    const std::string old = std::string(5000, 'o');
};

// Killed at every step, by SIGKILL (nothing can clean up after it) and by
// SIGINT, SIGTERM and SIGHUP: the target is the old file whole or the new
// one, and no hidden file stays, but for SIGKILL between the link of the
// finished file and its rename (it then holds the new file whole).
TEST_P(Replace, AKillAtAnyStepLeavesOldOrNewWhole)
{
    const std::string target = dir.file("out/target");
    for (bool have_tmpfile : {true, false}) {
        const env_map base = file_system(have_tmpfile);
        const std::vector<std::string> plan = plan_over_old(target, base);
        ASSERT_GT(plan.size(), 2u);
        for (const char* how : {"KILL", "INT", "TERM", "HUP"}) {
            for (std::size_t k = 1; k <= plan.size(); ++k) {
                SCOPED_TRACE(std::string(how) + " at step " + std::to_string(k) + " (" + plan[k - 1] + ")" +
                             (have_tmpfile ? "" : " without O_TMPFILE"));
                write_file(target, old);
                env_map env = base;
                if (std::string(how) == "KILL") {
                    env["VEXA_FAULT_KILL_AT"] = std::to_string(k);
                } else {
                    env["VEXA_FAULT_SIGNAL_AT"] = std::to_string(k);
                    env["VEXA_FAULT_SIGNAL"] =
                        std::to_string(std::string(how) == "INT" ? SIGINT : std::string(how) == "TERM" ? SIGTERM : SIGHUP);
                }
                run_result r = run_faulty(target, env);
                EXPECT_EQ(r.status, -1) << r.err;
                const std::string now = read_file(target);
                EXPECT_TRUE(now == old || now == fresh) << now.size() << " bytes";
                std::vector<std::string> left = names_in(dir.file("out"));
                left.erase(std::remove(left.begin(), left.end(), "target"), left.end());
                const bool linked = std::find(plan.begin(), plan.begin() + static_cast<long>(k) - 1, "linkat") !=
                                    plan.begin() + static_cast<long>(k) - 1;
                const bool may_leave = std::string(how) == "KILL" && (linked || !have_tmpfile);
                if (may_leave && left.size() == 1) {
                    EXPECT_EQ(left[0].substr(0, 3), ".vx");
                    const std::string tmp = read_file(dir.file("out/" + left[0]));
                    EXPECT_TRUE(tmp.size() <= fresh.size() && fresh.compare(0, tmp.size(), tmp) == 0);
                    if (have_tmpfile) {
                        EXPECT_EQ(tmp, fresh);
                    }
                    unlink(dir.file("out/" + left[0]).c_str());
                } else {
                    EXPECT_EQ(left, std::vector<std::string>{});
                }
            }
        }
    }
}

// Each file call of a run fails in turn: either the run still succeeds (a
// call whose failure does no harm, such as closing the input), or it fails
// with the exact message and status 2; the old file stays whole and nothing
// is left beside it.  The writes and the renaming must fail the run.
TEST_P(Replace, EachFailedCallLeavesTheOldFileWhole)
{
    const std::string target = dir.file("out/target");
    for (bool have_tmpfile : {true, false}) {
        const env_map base = file_system(have_tmpfile);
        const std::vector<std::string> plan = plan_over_old(target, base);
        std::map<std::string, int> seen;
        for (const std::string& call : plan) {
            const int nth = ++seen[call];
            for (int err : {EIO, ENOSPC}) {
                SCOPED_TRACE(call + " #" + std::to_string(nth) + " errno " + std::to_string(err) +
                             (have_tmpfile ? "" : " without O_TMPFILE"));
                write_file(target, old);
                env_map env = base;
                env["VEXA_FAULT_CALL"] = call;
                env["VEXA_FAULT_AT"] = std::to_string(nth);
                env["VEXA_FAULT_ERRNO"] = std::to_string(err);
                run_result r = run_faulty(target, env);
                if (call == "write" || call == "rename" || call == "linkat") {
                    EXPECT_EQ(r.status, 2);
                }
                if (r.status == 0) {
                    EXPECT_EQ(read_file(target), fresh);
                } else {
                    EXPECT_EQ(r.status, 2);
                    EXPECT_TRUE(r.err == said(GetParam().name, "write error " + target, err) ||
                                r.err == said(GetParam().name, "cannot open " + target, err))
                        << r.err;
                    EXPECT_EQ(read_file(target), old);
                }
                EXPECT_EQ(names_in(dir.file("out")), std::vector<std::string>{"target"});
            }
        }
    }
}

// What the target is decides how it is written: its mode (and owner) stay,
// links are followed and kept, and a 255-byte name works.
TEST_P(Replace, KeepsWhatTheOldFileWas)
{
    // A private file stays private; an executable stays executable.
    for (mode_t mode : {0600, 0751, 0644}) {
        const std::string target = dir.file("out/moded");
        write_file(target, old);
        chmod(target.c_str(), mode);
        run_result r = run(target);
        EXPECT_EQ(r.status, 0) << r.err;
        struct stat st;
        ASSERT_EQ(stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode);
        EXPECT_EQ(read_file(target), fresh);
    }
    // Another user's file stays theirs, where the program may say so (root).
    if (getuid() == 0) {
        const std::string target = dir.file("out/owned");
        write_file(target, old);
        ASSERT_EQ(chown(target.c_str(), 65534, 65534), 0);
        run_result r = run(target);
        EXPECT_EQ(r.status, 0) << r.err;
        struct stat st;
        ASSERT_EQ(stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 65534u);
        EXPECT_EQ(st.st_gid, 65534u);
        EXPECT_EQ(read_file(target), fresh);
        unlink(target.c_str());
    }
    unlink(dir.file("out/moded").c_str());

    // A symbolic link (relative, into another folder) stays a link, and the
    // file it leads to is replaced.
    mkdir(dir.file("out/sub").c_str(), 0755);
    write_file(dir.file("out/sub/real"), old);
    ASSERT_EQ(symlink("sub/real", dir.file("out/link").c_str()), 0);
    run_result r = run(dir.file("out/link"));
    EXPECT_EQ(r.status, 0) << r.err;
    struct stat st;
    ASSERT_EQ(lstat(dir.file("out/link").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(read_file(dir.file("out/sub/real")), fresh);
    EXPECT_EQ(names_in(dir.file("out")), (std::vector<std::string>{"link", "sub"}));
    EXPECT_EQ(names_in(dir.file("out/sub")), (std::vector<std::string>{"real"}));

    // A dangling link makes the file it names.
    ASSERT_EQ(symlink("sub/later", dir.file("out/dangling").c_str()), 0);
    r = run(dir.file("out/dangling"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(dir.file("out/sub/later")), fresh);

    // Two hard links stay one file, cut to the new length.
    write_file(dir.file("out/a"), old);
    ASSERT_EQ(link(dir.file("out/a").c_str(), dir.file("out/b").c_str()), 0);
    r = run(dir.file("out/a"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(dir.file("out/b")), fresh);
    struct stat a, b;
    ASSERT_EQ(stat(dir.file("out/a").c_str(), &a), 0);
    ASSERT_EQ(stat(dir.file("out/b").c_str(), &b), 0);
    EXPECT_EQ(a.st_ino, b.st_ino);
    EXPECT_EQ(a.st_nlink, 2u);

    // The longest name a folder takes: the hidden name is short.
    const std::string longest = dir.file("out/" + std::string(255, 'n'));
    write_file(longest, old);
    r = run(longest);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(longest), fresh);
    r = run(longest + "x");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, said(GetParam().name, "cannot open " + longest + "x", ENAMETOOLONG));
    // No name at all.
    r = run("");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, said(GetParam().name, "cannot open ", ENOENT));
}

// A file that cannot be opened for writing is refused as it stands, even
// where its folder would take a new file; the program runs as an ordinary
// user so that permissions count.
TEST_P(Replace, ARefusedTargetIsLeftAlone)
{
    const std::string target = dir.file("out/readonly");
    write_file(target, old);
    chmod(target.c_str(), 0444);
    run_result r = run_as_nobody(target);
    if (getuid() != 0 && r.status != 2)
        GTEST_SKIP() << "cannot run as another user: " << r.err;
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, said(GetParam().name, "cannot open " + target, EACCES));
    EXPECT_EQ(read_file(target), old);
    EXPECT_EQ(names_in(dir.file("out")), std::vector<std::string>{"readonly"});
}

// A file that the program may write but whose owner or group it may not
// give a new file (another user's file open to others, its own file of a
// group it is not in) is written in place: it keeps its owner, its group
// and its mode, and so who may read it.  Its own file of its own group is
// replaced as usual.  Set up as root, run as nobody.
TEST_P(Replace, AFileOfAnotherOwnerOrGroupKeepsThem)
{
    if (getuid() != 0)
        GTEST_SKIP() << "only root can give the files their owners";
    struct owned {
        uid_t uid;
        gid_t gid;
        mode_t mode;
    };
    for (const owned& o : {owned{1234, 1234, 0666}, owned{1234, 65534, 0660}, owned{65534, 1234, 0640},
                           owned{65534, 1234, 0604}, owned{65534, 65534, 0640}}) {
        char what[64];
        std::snprintf(what, sizeof what, "%u:%u mode %04o", static_cast<unsigned>(o.uid), static_cast<unsigned>(o.gid),
                      static_cast<unsigned>(o.mode));
        SCOPED_TRACE(what);
        const std::string target = dir.file("out/target");
        write_file(target, old);
        ASSERT_EQ(chown(target.c_str(), o.uid, o.gid), 0);
        ASSERT_EQ(chmod(target.c_str(), o.mode), 0);
        run_result r = run_as_nobody(target);
        ASSERT_EQ(r.status, 0) << r.err;
        struct stat st;
        ASSERT_EQ(stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, o.uid);
        EXPECT_EQ(st.st_gid, o.gid);
        EXPECT_EQ(st.st_mode & 07777, o.mode);
        EXPECT_TRUE(same_bytes(read_file(target), fresh));
        EXPECT_EQ(names_in(dir.file("out")), std::vector<std::string>{"target"});
        unlink(target.c_str());
    }
}

// A pipe, standard output and a device are written as they are, write-only:
// never emptied first, never replaced by a file.
TEST_P(Replace, StreamsAndDevicesAreWrittenDirectly)
{
    // The devices are nodes of the test's own where it may make them (as
    // root), so that a program that wrongly replaced them would harm no one
    // else's; /dev/stdout is a link of its own to the same place.
    std::string null_dev = "/dev/null";
    std::string full_dev = "/dev/full";
    if (getuid() == 0 && mknod(dir.file("out/null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0 &&
        mknod(dir.file("out/full").c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0) {
        null_dev = dir.file("out/null");
        full_dev = dir.file("out/full");
    }
    const std::string stdout_link = dir.file("out/stdout");
    ASSERT_EQ(symlink("/proc/self/fd/1", stdout_link.c_str()), 0);
    run_result r = run(stdout_link);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, fresh);
    struct stat st;
    ASSERT_EQ(lstat(stdout_link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));

    // A descriptor's own name is written where it is, too.
    r = run("/proc/self/fd/1");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, fresh);

    r = run(null_dev);
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(stat(null_dev.c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));

    // A full device takes nothing: a write error, reported.
    r = run(full_dev);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, said(GetParam().name, "write error " + full_dev, ENOSPC));
    ASSERT_EQ(stat(full_dev.c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    for (const char* made : {"null", "full", "stdout"})
        unlink(dir.file(std::string("out/") + made).c_str());

    // A FIFO that nobody reads: refused at once, not waited on, and no
    // data thrown away with success reported.
    const std::string fifo = dir.file("out/fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const std::vector<std::string> argv =
        GetParam().png ? std::vector<std::string>{"timeout", "5", program_path("vexascreen"), "png", fifo}
                       : std::vector<std::string>{"timeout", "5", program_path("txt2vexa"), dir.file("in/face.txt"), fifo};
    r = run_program("/usr/bin/timeout", argv, {{"VEXA_SCREEN", dir.file("in/screen")}});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, said(GetParam().name, "cannot open " + fifo, ENXIO));

    // One with a reader gets the bytes.
    // The reader is there before the writer: opened without waiting, it
    // waits in poll for the first bytes, then reads to the end.
    std::string got;
    const int rfd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(rfd, 0);
    std::thread reader([&] {
        pollfd p{rfd, POLLIN, 0};
        if (poll(&p, 1, 5000) <= 0)
            return;
        fcntl(rfd, F_SETFL, fcntl(rfd, F_GETFL) & ~O_NONBLOCK);
        char buf[4096];
        ssize_t n;
        while ((n = read(rfd, buf, sizeof buf)) > 0)
            got.append(buf, static_cast<size_t>(n));
    });
    r = run(fifo);
    reader.join();
    close(rfd);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(got, fresh);
    ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(names_in(dir.file("out")), std::vector<std::string>{"fifo"});
}

// The lines of the file at path so far; none while it does not exist.
std::vector<std::string> lines_so_far(const std::string& path)
{
    return file_exists(path) ? lines_of(read_file(path)) : std::vector<std::string>{};
}

bool has_line(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Two programs writing one file with two links, which is written in place,
// take turns: the first is held (by the fault seam) after its write and
// before it cuts the file to its length, the second starts then and must
// wait for it, and the file is the second one's whole.  Unlocked, the second
// would write its shorter picture and cut the file before the first cut it
// back to its own length: the second picture with the first one's tail.
TEST(ReplaceInPlace, TwoWritersOfAFileWithLinksTakeTurns)
{
    temp_dir dir;
    std::string big, small;
    for (int row = 0; row < 48; ++row)
        big.append(24, '%').append(24, '.').append(1, '\n');
    for (int row = 0; row < 32; ++row)
        small.append(16, '/').append(16, ' ').append(1, '\n');
    write_file(dir.file("big.txt"), big);
    write_file(dir.file("small.txt"), small);
    const std::string target = dir.file("a");
    auto txt2vexa = [&](const std::string& picture, env_map env) {
        env["LD_PRELOAD"] = VEXA_FAULT_SHIM;
        const char* asan = std::getenv("ASAN_OPTIONS");
        env["ASAN_OPTIONS"] = std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0";
        return run_program(program_path("txt2vexa"), {"txt2vexa", dir.file(picture), target}, env);
    };
    ASSERT_EQ(txt2vexa("small.txt", {}).status, 0);
    const std::string small_vexa = read_file(target);
    ASSERT_EQ(small_vexa.size(), 256u);
    write_file(target, std::string(5000, 'o'));
    ASSERT_EQ(link(target.c_str(), dir.file("b").c_str()), 0);

    const std::string hold = dir.file("hold");
    write_file(hold, "");
    run_result first, second;
    std::atomic<bool> second_done{false};
    std::thread first_run([&] {
        first = txt2vexa("big.txt", {{"VEXA_FAULT_LOG", dir.file("first.log")},
                                     {"VEXA_FAULT_HOLD_CALL", "ftruncate"},
                                     {"VEXA_FAULT_HOLD_WHILE", hold}});
    });
    // A minute at most for each of the waits, as the seam holds.
    auto wait_for = [](const std::function<bool()>& done) {
        for (int i = 0; i < 60000 && !done(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    wait_for([&] { return has_line(lines_so_far(dir.file("first.log")), "ftruncate"); });
    std::thread second_run([&] {
        second = txt2vexa("small.txt", {{"VEXA_FAULT_LOG", dir.file("second.log")}});
        second_done = true;
    });
    // The second has either finished (nothing held it back) or reached its
    // lock, where it must wait while the first holds it.
    wait_for([&] { return second_done || has_line(lines_so_far(dir.file("second.log")), "flock"); });
    unlink(hold.c_str());
    first_run.join();
    second_run.join();
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_TRUE(same_bytes(read_file(dir.file("b")), small_vexa));
    struct stat a, b;
    ASSERT_EQ(stat(target.c_str(), &a), 0);
    ASSERT_EQ(stat(dir.file("b").c_str(), &b), 0);
    EXPECT_EQ(a.st_ino, b.st_ino);
}

// Every program that writes a file, for the names of the process's own
// descriptors: what it runs with the target put last, and what it needs.
struct descriptor_writer {
    const char* name;
    std::vector<std::string> argv;   // in/ is the fixture's input folder
    bool screen;                     // VEXA_SCREEN is set
};

void PrintTo(const descriptor_writer& w, std::ostream* os) { *os << w.name; }

// /dev/stdout, /dev/stderr, /dev/fd/N and /proc/self/fd/N are the descriptor
// the program was given: written where it stands and as it was opened
// (appending or not), never truncated, whatever it is (a file, a pipe, a
// socket).
class Descriptor : public ::testing::TestWithParam<descriptor_writer> {
protected:
    void SetUp() override
    {
        mkdir(dir.file("in").c_str(), 0755);
        std::string picture;
        for (int row = 0; row < 48; ++row)
            picture.append(12, '%').append(12, '.').append(12, '/').append(12, ' ').append(1, '\n');
        write_file(dir.file("in/face.txt"), picture);
        std::string screen;
        for (int i = 0; i < 65536; ++i)
            screen.push_back(static_cast<char>(i * 7 / 3));
        write_file(dir.file("in/screen"), screen);
        run_result r = run_program(program_path("txt2vexa"), {"txt2vexa", dir.file("in/face.txt"), dir.file("in/face.vxa")});
        ASSERT_EQ(r.status, 0) << r.err;
        r = run_program(program_path("vexa2png"), {"vexa2png", dir.file("in/face.vxa"), dir.file("in/face.png")});
        ASSERT_EQ(r.status, 0) << r.err;
        r = run(dir.file("fresh"));
        ASSERT_EQ(r.status, 0) << r.err;
        fresh = read_file(dir.file("fresh"));
        ASSERT_FALSE(fresh.empty());
    }

    std::vector<std::string> argv(const std::string& target) const
    {
        std::vector<std::string> v;
        for (const std::string& a : GetParam().argv)
            v.push_back(a.compare(0, 3, "in/") == 0 ? dir.file(a) : a);
        v.push_back(target);
        return v;
    }

    env_map env() const
    {
        return GetParam().screen ? env_map{{"VEXA_SCREEN", dir.file("in/screen")}} : env_map{};
    }

    run_result run(const std::string& target) const
    {
        return run_program(program_path(GetParam().argv[0]), argv(target), env());
    }

    // A run with standard output on out_fd; standard error is collected.
    run_result run_onto(const std::string& target, int out_fd) const
    {
        const std::vector<std::string> words = argv(target);
        std::vector<char*> args;
        for (const std::string& a : words)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        const std::string path = program_path(words[0]);
        const env_map vars = env();
        int err_pipe[2];
        if (pipe(err_pipe) != 0)
            return {};
        const pid_t pid = fork();
        if (pid == 0) {
            dup2(out_fd, 1);
            dup2(err_pipe[1], 2);
            close(err_pipe[0]);
            close(err_pipe[1]);
            for (const auto& [k, v] : vars)
                setenv(k.c_str(), v.c_str(), 1);
            execv(path.c_str(), args.data());
            _exit(127);
        }
        close(err_pipe[1]);
        run_result r;
        char buf[4096];
        for (ssize_t n; (n = read(err_pipe[0], buf, sizeof buf)) > 0;)
            r.err.append(buf, static_cast<std::size_t>(n));
        close(err_pipe[0]);
        int wstatus = 0;
        waitpid(pid, &wstatus, 0);
        r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
        return r;
    }

    temp_dir dir;
    std::string fresh;
};

// Standard output on a file, appending or at a position of its own: the
// bytes go there and nothing before or after them is lost, through every
// name of the descriptor.
TEST_P(Descriptor, AFileIsWrittenAtItsPositionAndNeverTruncated)
{
    const std::string file = dir.file("log");
    ASSERT_EQ(symlink("/dev/stdout", dir.file("stdout").c_str()), 0);
    for (const std::string& target :
         std::vector<std::string>{"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1", "/dev/./fd/1", dir.file("stdout")}) {
        SCOPED_TRACE(target);
        // >> log
        write_file(file, "KEEP");
        int fd = open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        run_result r = run_onto(target, fd);
        close(fd);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(same_bytes(read_file(file), "KEEP" + fresh));

        // (printf KEEP; program; printf END) 1<> log, over a longer old file
        const std::string old(fresh.size() + 100, 'o');
        write_file(file, old);
        fd = open(file.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, "KEEP", 4), 4);
        r = run_onto(target, fd);
        EXPECT_EQ(write(fd, "END", 3), 3);
        close(fd);
        EXPECT_EQ(r.status, 0) << r.err;
        std::string want = old;
        want.replace(0, 4 + fresh.size() + 3, "KEEP" + fresh + "END");
        EXPECT_TRUE(same_bytes(read_file(file), want));
    }
    struct stat st;
    ASSERT_EQ(lstat(dir.file("stdout").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// A pipe (standard output, standard error, another descriptor, as bash's
// >(...) gives one), a socket, and an inherited file under its number.
TEST_P(Descriptor, PipesSocketsAndOtherDescriptorsAreWrittenAsTheyAre)
{
    for (const char* target : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
        run_result r = run(target);
        EXPECT_EQ(r.status, 0) << target << ": " << r.err;
        EXPECT_TRUE(same_bytes(r.out, fresh)) << target;
    }
    for (const char* target : {"/dev/stderr", "/dev/fd/2"}) {
        run_result r = run(target);
        EXPECT_EQ(r.status, 0) << target;
        EXPECT_TRUE(same_bytes(r.err, fresh)) << target;
    }

    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    for (const char* target : {"/dev/stdout", "/dev/fd/1"}) {
        run_result r = run_onto(target, pair[1]);
        EXPECT_EQ(r.status, 0) << target << ": " << r.err;
        std::string got(fresh.size() + 1, '\0');
        const ssize_t n = recv(pair[0], got.data(), got.size(), MSG_DONTWAIT);
        got.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        EXPECT_TRUE(same_bytes(got, fresh)) << target;
    }
    close(pair[0]);
    close(pair[1]);

    // Left open across the start of the program (no O_CLOEXEC).
    const std::string file = dir.file("log");
    write_file(file, "KEEP");
    const int fd = open(file.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GT(fd, 2);
    const std::string name = "/dev/fd/" + std::to_string(fd);
    run_result r = run(name);
    close(fd);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(same_bytes(read_file(file), "KEEP" + fresh));
}

// A descriptor that is not open, or open only for reading, cannot be
// opened; one that takes no bytes is a write error.
TEST_P(Descriptor, ThatCannotBeWrittenIsReported)
{
    int closed = 250;
    while (fcntl(closed, F_GETFD) != -1)
        ++closed;
    const std::string closed_name = "/dev/fd/" + std::to_string(closed);
    // Standard input is /dev/null, opened for reading.
    for (const std::string& target : {closed_name, std::string("/dev/stdin")}) {
        run_result r = run(target);
        EXPECT_EQ(r.status, 2) << target;
        EXPECT_EQ(r.err, said(GetParam().name, "cannot open " + target, EBADF));
    }

    const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    run_result r = run_onto("/dev/stdout", full);
    close(full);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, said(GetParam().name, "write error /dev/stdout", ENOSPC));
}

INSTANTIATE_TEST_SUITE_P(
    writers, Descriptor,
    ::testing::Values(descriptor_writer{"txt2vexa", {"txt2vexa", "in/face.txt"}, false},
                      descriptor_writer{"vexa2png", {"vexa2png", "in/face.vxa"}, false},
                      descriptor_writer{"png2vexa", {"png2vexa", "in/face.png"}, false},
                      descriptor_writer{"png", {"vexascreen", "png"}, true},
                      descriptor_writer{"grab", {"vexascreen", "grab", "3", "5", "48x48"}, true}),
    [](const ::testing::TestParamInfo<descriptor_writer>& p) { return std::string(p.param.name); });

// A full disk: a small file system of its own where one can be mounted,
// else the seam's ENOSPC on the write (EachFailedCall...).
TEST_P(Replace, AFullDiskLeavesTheOldFileWhole)
{
    const std::string mnt = dir.file("small");
    mkdir(mnt.c_str(), 0755);
    if (mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a small file system here";
    const std::string target = mnt + "/target";
    write_file(target, old);
    // Fill what is left.
    const int fd = open((mnt + "/filler").c_str(), O_WRONLY | O_CREAT, 0644);
    const std::string block(512, 'f');
    while (write(fd, block.data(), block.size()) > 0) {
    }
    while (write(fd, block.data(), 1) > 0) {
    }
    close(fd);
    run_result r = run(target);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, said(GetParam().name, "write error " + target, ENOSPC));
    EXPECT_EQ(read_file(target), old);
    EXPECT_EQ(names_in(mnt), (std::vector<std::string>{"filler", "target"}));
    umount(mnt.c_str());
}

INSTANTIATE_TEST_SUITE_P(writers, Replace, ::testing::Values(writer{"txt2vexa", false}, writer{"png", true}),
                         [](const ::testing::TestParamInfo<writer>& p) { return std::string(p.param.name); });

}  // namespace
