#pragma once

// The buffer that holds romsnd's image: a growable byte vector whose allocator suits a file
// that is read once, whole.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace romsnd {

// The image's allocator. New bytes are left uninitialised when the buffer grows: the file's bytes
// overwrite them at once, and zeroing megabytes first would cost as much as reading them. On
// Linux a large image is placed in transparent huge pages where the system allows them, so the
// read takes one page fault per 2 MiB instead of one per 4 KiB. Such an image is mapped directly:
// a general allocator writes its bookkeeping into pages of its own before an aligned block, and
// each page first touched is a fault.
template <class T>
struct ImageAllocator {
    using value_type = T;
    static constexpr size_t kHugePage = size_t{1} << 21;

    ImageAllocator() = default;
    template <class U>
    ImageAllocator(const ImageAllocator<U>&) {}

    T* allocate(size_t n) {
#if defined(__linux__)
        if (IsLarge(n)) {
            const size_t rounded = Rounded(n);
            // One huge page more than needed, so that an aligned run of them lies inside; the
            // rest is given back.
            void* raw = mmap(nullptr, rounded + kHugePage, PROT_READ | PROT_WRITE,
                             MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (raw == MAP_FAILED) {
                throw std::bad_alloc();
            }
            const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
            const uintptr_t aligned = (start + kHugePage - 1) & ~uintptr_t{kHugePage - 1};
            if (aligned != start) {
                munmap(raw, aligned - start);
            }
            const uintptr_t tail = start + rounded + kHugePage - (aligned + rounded);
            if (tail != 0) {
                munmap(reinterpret_cast<void*>(aligned + rounded), tail);
            }
            void* p = reinterpret_cast<void*>(aligned);
            madvise(p, rounded, MADV_HUGEPAGE);  // a hint: without it, ordinary pages
            return static_cast<T*>(p);
        }
#endif
        return std::allocator<T>().allocate(n);
    }

    void deallocate(T* p, size_t n) {
#if defined(__linux__)
        if (IsLarge(n)) {
            munmap(p, Rounded(n));
            return;
        }
#endif
        std::allocator<T>().deallocate(p, n);
    }

    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }

    template <class U>
    bool operator==(const ImageAllocator<U>&) const {
        return true;
    }
    template <class U>
    bool operator!=(const ImageAllocator<U>&) const {
        return false;
    }

private:
    static bool IsLarge(size_t n) { return n * sizeof(T) >= kHugePage / 2; }
    // The mapped size: whole huge pages. A size near the limit of size_t fails as the mapping
    // would.
    static size_t Rounded(size_t n) {
        if (n > (SIZE_MAX - 2 * kHugePage) / sizeof(T)) {
            throw std::bad_alloc();
        }
        return (n * sizeof(T) + kHugePage - 1) & ~(kHugePage - 1);
    }
};

using ImageBuffer = std::vector<uint8_t, ImageAllocator<uint8_t>>;

}  // namespace romsnd
