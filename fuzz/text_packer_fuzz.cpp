// The text packer (whole lines and sixteen characters a step, straight from
// the reader's buffer) against the step-by-step line reader of the tests
// (support/text_reference.h), on arbitrary bytes: NULs, CRs, Ctrl-Z and
// long lines included.  Each input is read as the whole file; and when its
// first byte is 3 modulo 16 (no level character nor line end is), also
// behind a run of empty lines that ends where the reader's first buffer
// does, so that the buffer's refill falls inside the input (the first two
// bytes say where).  Empty lines pack nothing, so both files must pack what
// the line reader packs from the input alone.
//
// What one input costs is kept small, so that the fuzzer gets through many.
// Every file is read through the one text reader of the process (fuzz_io.h),
// whose buffer is made once.  A read behind the empty lines reads and
// passes over the 128 KiB of the reader's whole first buffer, which costs
// several plain reads: one input in sixteen makes it, and the fuzzer
// reaches every refill point all the same.  Both files are scratch files in
// memory that are written over in place (the one behind the empty lines
// keeps its newlines from one input to the next: only the input's own bytes
// are written into it, and the newlines they covered put back), and only
// an input's first MAX_INPUT bytes are read.
#include <algorithm>
#include <cstring>
#include <string>

#include "fuzz_io.h"
#include "support/text_reference.h"
#include "vexa.h"

namespace {

// What the text reader asks for in its first read.
constexpr size_t FIRST_READ = 128 * 1024;

// The largest text picture, 576 bytes of four characters a byte, takes
// 2,400 bytes with CR LF line ends; an input may be half as long again,
// for the NULs, CRs and broken lines among them.
constexpr size_t MAX_INPUT = 3600;

// A file in memory, reached by the name of its descriptor's link, that the
// next input is written over.
class scratch {
public:
    scratch()
    {
        fd_ = memfd_create("vexa-fuzz-text", MFD_CLOEXEC);
        FUZZ_CHECK(fd_ >= 0);
        path_ = "/proc/self/fd/" + std::to_string(fd_);
    }

    const char* path() const { return path_.c_str(); }

    void put(const void* data, size_t n, size_t at)
    {
        size_t done = 0;
        while (done < n) {
            const ssize_t w = pwrite(fd_, static_cast<const char*>(data) + done, n - done, static_cast<off_t>(at + done));
            FUZZ_CHECK(w > 0);
            done += static_cast<size_t>(w);
        }
    }

    void cut(size_t n) { FUZZ_CHECK(ftruncate(fd_, static_cast<off_t>(n)) == 0); }

private:
    int fd_ = -1;
    std::string path_;
};

// The input alone: written over the last one, and the file cut only where
// that was longer.
const char* whole_file(const uint8_t* data, size_t n)
{
    static scratch file;
    static size_t length = 0;
    file.put(data, n, 0);
    if (n < length)
        file.cut(n);
    length = n;
    return file.path();
}

// FIRST_READ newlines between inputs; for one input, the newlines cut to
// FIRST_READ - into and the input behind them.
class padded_file {
public:
    padded_file() : newlines_(FIRST_READ, '\n') { file_.put(newlines_.data(), newlines_.size(), 0); }

    const char* with(const uint8_t* data, size_t n, size_t into)
    {
        file_.put(data, n, FIRST_READ - into);
        file_.cut(FIRST_READ - into + n);
        into_ = into;
        return file_.path();
    }

    void restore()
    {
        file_.put(newlines_.data(), into_, FIRST_READ - into_);
        file_.cut(FIRST_READ);
        into_ = 0;
    }

private:
    scratch file_;
    std::string newlines_;
    size_t into_ = 0;
};

void check(const char* path, const std::string& want)
{
    vexa_image* img = vexa_new();
    FUZZ_CHECK(img != nullptr);
    plat_result r;
    const int16_t result = vexa_load_text_using(img, path, text_reader(), &r);
    FUZZ_CHECK(img->size >= 0 && static_cast<size_t>(img->size) == want.size());
    FUZZ_CHECK(std::memcmp(img->pixels, want.data(), want.size()) == 0);
    FUZZ_CHECK(result == reference_load_result(want));
    FUZZ_CHECK(r.status == (result == 1 ? plat_status::ok : plat_status::wrong_length));
    vexa_free(img);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t n)
{
    n = std::min(n, MAX_INPUT);
    static padded_file padded;
    silent_streams quiet;
    const std::string want = reference_pack_text(std::string(reinterpret_cast<const char*>(data), n));
    check(whole_file(data, n), want);
    if (n > 0 && (data[0] & 15) == 3) {
        // Input bytes in the first buffer: 0 to n.
        const size_t where = data[0] >> 4 | (n > 1 ? static_cast<size_t>(data[1]) << 4 : 0);
        check(padded.with(data, n, where % (n + 1)), want);
        padded.restore();
    }
    FUZZ_CHECK(quiet.err.empty());
    return 0;
}
