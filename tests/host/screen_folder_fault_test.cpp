// img2vexa -screen's folder appears whole or not at all, whatever fails on
// the way: the fault seam (support/fault_shim.cpp) makes a write or the
// folder's move fail, or kills the process at a step, and the folder named
// is then missing, or holds all 101 files as a clean run writes them.  A
// failure leaves nothing else behind either; a kill may leave the fresh
// folder beside it (never the one named).
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <set>

#include "support/run.h"
#include "support/tempdir.h"

namespace {

using env_map = std::map<std::string, std::string>;

std::set<std::string> entries(const std::string& folder)
{
    std::set<std::string> names;
    DIR* d = opendir(folder.c_str());
    if (d == nullptr)
        return names;
    while (const dirent* e = readdir(d)) {
        const std::string n = e->d_name;
        if (n != "." && n != "..")
            names.insert(n);
    }
    closedir(d);
    return names;
}

std::size_t count_lines(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

class screen_folder_fault : public ::testing::Test {
protected:
    void SetUp() override
    {
        const run_result png = run_program(program_path("vexa2png"),
                                           {"vexa2png", samples_dir() + "/face48.vxa", dir.file("in.png")});
        ASSERT_EQ(png.status, 0) << png.err;
        const run_result clean = screen(dir.file("clean"), {});
        ASSERT_EQ(clean.status, 0) << clean.err;
        for (const std::string& name : entries(dir.file("clean")))
            clean_files[name] = read_file(dir.file("clean/" + name));
        ASSERT_EQ(clean_files.size(), 101u);
    }

    run_result screen(const std::string& folder, env_map env) const
    {
        if (!env.empty()) {
            env["LD_PRELOAD"] = VEXA_FAULT_SHIM;
            const char* asan = std::getenv("ASAN_OPTIONS");
            env["ASAN_OPTIONS"] = std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0";
        }
        return run_program(program_path("img2vexa"), {"img2vexa", "-screen", dir.file("in.png"), folder}, env);
    }

    // The folder is missing, or holds exactly the clean run's files.
    void expect_whole_or_none(const std::string& folder) const
    {
        const std::set<std::string> names = entries(folder);
        if (names.empty())
            return;
        ASSERT_EQ(names.size(), 101u);
        for (const std::string& name : names)
            EXPECT_EQ(read_file(folder + "/" + name), clean_files.at(name)) << name;
    }

    temp_dir dir;
    std::map<std::string, std::string> clean_files;
};

// A write that fails (the first, one among the tiles, the last: SHOW.BAT's),
// and the folder's move: status 2, one line, nothing left behind.
TEST_F(screen_folder_fault, AFailureLeavesNothing)
{
    const std::string log = dir.file("steps.log");
    ASSERT_EQ(screen(dir.file("counted"), {{"VEXA_FAULT_LOG", log}}).status, 0);
    const std::string steps = read_file(log);
    std::size_t writes = 0;
    for (std::size_t at = steps.find("write\n"); at != std::string::npos; at = steps.find("write\n", at + 1))
        writes += at == 0 || steps[at - 1] == '\n';
    ASSERT_GE(writes, 101u);
    const std::set<std::string> before = entries(dir.path());

    struct fault_case {
        const char* call;
        std::size_t at;
    };
    for (const fault_case f : {fault_case{"write", 1}, {"write", 37}, {"write", writes}, {"rename", 1}}) {
        SCOPED_TRACE(testing::Message() << f.call << " " << f.at);
        const run_result r = screen(dir.file("PIC"), {{"VEXA_FAULT_CALL", f.call},
                                                      {"VEXA_FAULT_AT", std::to_string(f.at)},
                                                      {"VEXA_FAULT_ERRNO", std::to_string(ENOSPC)},
                                                      {"VEXA_FAULT_NO_TMPFILE", std::string(f.call) == "rename" ? "" : "1"}});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(count_lines(r.err), 1u) << r.err;
        EXPECT_EQ(entries(dir.path()), before);
    }
}

// Killed at any step: the folder named is missing or whole.
TEST_F(screen_folder_fault, KilledAnywhereTheFolderIsWholeOrMissing)
{
    const std::string log = dir.file("steps.log");
    ASSERT_EQ(screen(dir.file("counted"), {{"VEXA_FAULT_LOG", log}}).status, 0);
    const std::size_t steps = count_lines(read_file(log));
    ASSERT_GT(steps, 101u);
    for (std::size_t k : {std::size_t{1}, steps / 3, steps / 2, steps - 1, steps}) {
        SCOPED_TRACE(k);
        const std::string folder = dir.file("K" + std::to_string(k));
        const run_result r = screen(folder, {{"VEXA_FAULT_KILL_AT", std::to_string(k)}});
        EXPECT_EQ(r.status, -1);  // killed
        expect_whole_or_none(folder);
    }
}

}  // namespace
