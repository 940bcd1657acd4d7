// Opening and closing handles again and again leaves no heap memory behind: every allocation
// that the opening makes (FFmpeg's contexts, the decoders, the resampler, the handle) is freed
// by vnv_close.
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "support/clips.h"
#include "support/memory_io.h"
#include "support/test_records.h"
#include "vornik_video.h"

#if defined(__SANITIZE_ADDRESS__)
#define VNV_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VNV_TEST_ASAN 1
#endif
#endif

#if defined(VNV_TEST_ASAN)
// The sanitizer runtime's own count; not every compiler ships the header that declares it.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#elif defined(__GLIBC__) || defined(_WIN32)
#include <malloc.h>
#endif

namespace {

// Bytes of heap in use by the whole process; -1 where the platform can't tell. The sanitizer's
// count is exact; glibc's also holds the chunks that its caches keep, which settle slowly. On
// Windows the C runtime's heap serves the library, FFmpeg and the test alike, and is walked.
long long heap_bytes_in_use() {
#if defined(VNV_TEST_ASAN)
    return static_cast<long long>(__sanitizer_get_current_allocated_bytes());
#elif defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
    return static_cast<long long>(mallinfo2().uordblks);
#elif defined(_WIN32)
    _HEAPINFO entry{};
    long long used = 0;
    int status = _HEAPOK;
    while ((status = _heapwalk(&entry)) == _HEAPOK) {
        if (entry._useflag == _USEDENTRY) {
            used += static_cast<long long>(entry._size);
        }
    }
    return status == _HEAPEND ? used : -1;
#else
    return -1;
#endif
}

#if defined(VNV_TEST_ASAN)
// Under the sanitizer every opening costs tens of milliseconds (fresh mappings for FFmpeg's large
// zeroed contexts), and the exact count shows a leak of any size after a few cycles.
constexpr int kCycles = 100;
constexpr long long kAllowedGrowth = 1024;
#else
constexpr int kCycles = 1000;
// A leaked handle holds tens of KiB of decoder state: a thousand of them would be megabytes.
constexpr long long kAllowedGrowth = 256 * 1024;
#endif

TEST(HandleMemory, OpenCloseCyclesLeaveTheHeapFlat) {
    // Video and audio, so that both decoders and the resampler are made and freed each time.
    const std::vector<uint8_t> clip = clip_bytes("stereo.mp4");
    ASSERT_FALSE(clip.empty());
    const vnv_bounds bounds = valid_bounds();
    // FFmpeg builds some tables once per process; let that happen before measuring.
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(open_and_close(clip, bounds));
    }
    const long long before = heap_bytes_in_use();
    for (int i = 0; i < kCycles; ++i) {
        ASSERT_TRUE(open_and_close(clip, bounds)) << "cycle " << i;
    }
    const long long after = heap_bytes_in_use();
    if (before < 0) {
        GTEST_SKIP() << "no heap statistics on this platform";
    }
    EXPECT_LT(after - before, kAllowedGrowth) << "heap grew from " << before << " to " << after;
}

}  // namespace
