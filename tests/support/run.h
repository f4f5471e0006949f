// Runs a built program with an exact argument vector (argv[0] included) and
// collects its standard output, standard error and exit status.
#pragma once

#include <map>
#include <string>
#include <vector>

struct run_result {
    int status = -1;       // exit status, or -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// The path of a built program (in VEXA_BIN_DIR when that is set).
std::string program_path(const std::string& name);

// The folder of the bundled samples (VEXA_SAMPLES when that is set).
std::string samples_dir();

run_result run_program(const std::string& path, const std::vector<std::string>& argv,
                       const std::map<std::string, std::string>& env = {},
                       const std::string& cwd = "");
