#pragma once

// The buffer that holds romsnd's image: a growable byte vector whose allocator suits a file
// that is read once, whole.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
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
// read takes one page fault per 2 MiB instead of one per 4 KiB.
template <class T>
struct ImageAllocator {
    using value_type = T;
    static constexpr size_t kHugePage = size_t{1} << 21;

    ImageAllocator() = default;
    template <class U>
    ImageAllocator(const ImageAllocator<U>&) {}

    T* allocate(size_t n) {
#if defined(__linux__)
        const size_t bytes = n * sizeof(T);
        if (bytes >= kHugePage / 2) {
            const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
            void* p = std::aligned_alloc(kHugePage, rounded);
            if (p == nullptr) {
                throw std::bad_alloc();
            }
            madvise(p, rounded, MADV_HUGEPAGE);  // a hint: without it, ordinary pages
            return static_cast<T*>(p);
        }
#endif
        return std::allocator<T>().allocate(n);
    }

    void deallocate(T* p, size_t n) {
#if defined(__linux__)
        if (n * sizeof(T) >= kHugePage / 2) {
            std::free(p);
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
};

using ImageBuffer = std::vector<uint8_t, ImageAllocator<uint8_t>>;

}  // namespace romsnd
