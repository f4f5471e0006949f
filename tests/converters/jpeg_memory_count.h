// What libjpeg holds, counted where its memory manager takes its blocks
// (jpeg_memory_count.cpp): a jpeg_memory_watch sees the most it held at
// once while the watch lived.
#pragma once

#include <cstddef>

class jpeg_memory_watch {
public:
    jpeg_memory_watch();
    jpeg_memory_watch(const jpeg_memory_watch&) = delete;
    jpeg_memory_watch& operator=(const jpeg_memory_watch&) = delete;

    // The most held at once since the watch began, above what was held then.
    std::size_t peak() const;

private:
    std::size_t start_;
};
