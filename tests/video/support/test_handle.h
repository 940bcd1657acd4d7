// Handles made the way the opening makes them, for tests, fuzz targets and benchmarks that reach
// inside the library (no test framework needed).
#ifndef VORNIK_TESTS_VIDEO_TEST_HANDLE_H
#define VORNIK_TESTS_VIDEO_TEST_HANDLE_H

#include "support/test_records.h"
#include "vornik_video.h"

// A fresh handle over io, as the opening's first step makes it; null if that fails.
vnv_decoder* make_handle(const vnv_io& io, const vnv_bounds& bounds = valid_bounds());

#endif  // VORNIK_TESTS_VIDEO_TEST_HANDLE_H
