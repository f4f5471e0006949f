/*
 * Gives a test a folder that lives as long as its temp_dir object, and helpers that move whole
 * files to and from strings. The constructor draws names until one is new, and the destructor
 * deletes the tree. The read and write helpers report failure by throwing.
 */
#include "support/tempdir.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

// A new folder of a random name under TMPDIR (else the system's folder for
// temporary files), open to its user only.
temp_dir::temp_dir()
{
    const char* env = std::getenv("TMPDIR");
    const std::filesystem::path base = env && *env ? std::filesystem::path(env) : std::filesystem::temp_directory_path();
    std::random_device seed;
    std::mt19937 rng(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[32];
        std::snprintf(name, sizeof name, "vexa-test-%08x", static_cast<unsigned>(rng()));
        const std::filesystem::path p = base / name;
        std::error_code ec;
        // Returns false without an error when a folder of that name already exists, so the loop
        // draws another name.
        if (std::filesystem::create_directory(p, ec)) {
            std::filesystem::permissions(p, std::filesystem::perms::owner_all, ec);
            path_ = p.string();
            return;
        }
        // A real error, such as a missing base folder, would recur with any name.
        if (ec)
            break;
    }
    throw std::runtime_error("cannot make a temporary folder under " + base.string());
}

temp_dir::~temp_dir()
{
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

bool file_exists(const std::string& path) { return std::filesystem::exists(path); }
