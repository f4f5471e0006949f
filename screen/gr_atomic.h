// One byte of the screen window read and written atomically, with relaxed
// ordering: what the drawing primitives (gr_prims.cpp) need so that programs
// drawing into the same shared screen at once never lose each other's
// pixels.
//
//     gr_atomic_byte byte(*cell);
//     uint8_t old = byte.load();
//     while (!byte.compare_exchange_weak(old, merged(old))) ...
//
// std::atomic_ref where the C++ library has it (__cpp_lib_atomic_ref).  The
// WebAssembly build's library (the libc++ of Emscripten 3.1.6) lacks it;
// there the compiler's atomic builtins on the byte do the same.  This header
// is the one place with builtins, so that the rest of the code stays
// standard C++ and the choice is made once.
#pragma once

#include <atomic>
#include <cstdint>

#if defined(__cpp_lib_atomic_ref)

class gr_atomic_byte {
public:
    explicit gr_atomic_byte(uint8_t& cell) : ref_(cell) {}
    uint8_t load() const { return ref_.load(std::memory_order_relaxed); }
    void store(uint8_t value) { ref_.store(value, std::memory_order_relaxed); }
    // As std::atomic_ref::compare_exchange_weak: false (with the byte's value
    // in expected) when the byte was not expected, or spuriously.
    bool compare_exchange_weak(uint8_t& expected, uint8_t desired)
    {
        return ref_.compare_exchange_weak(expected, desired, std::memory_order_relaxed);
    }

private:
    std::atomic_ref<uint8_t> ref_;
};

#else

class gr_atomic_byte {
public:
    explicit gr_atomic_byte(uint8_t& cell) : cell_(&cell) {}
    uint8_t load() const { return __atomic_load_n(cell_, __ATOMIC_RELAXED); }
    void store(uint8_t value) { __atomic_store_n(cell_, value, __ATOMIC_RELAXED); }
    bool compare_exchange_weak(uint8_t& expected, uint8_t desired)
    {
        return __atomic_compare_exchange_n(cell_, &expected, desired, true, __ATOMIC_RELAXED, __ATOMIC_RELAXED);
    }

private:
    uint8_t* cell_;
};

#endif
