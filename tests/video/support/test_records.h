// Records for tests, fuzz targets and benchmarks (no test framework needed): bounds that lie inside
// every accepted range, and handles made the way the opening makes them.
#ifndef VORNIK_TESTS_VIDEO_TEST_RECORDS_H
#define VORNIK_TESTS_VIDEO_TEST_RECORDS_H

#include "vornik_video.h"

// Generous bounds, all within their ranges.
vnv_bounds valid_bounds();

// A fresh handle over io, as the opening's first step makes it; null if that fails.
vnv_decoder* make_handle(const vnv_io& io, const vnv_bounds& bounds = valid_bounds());

#endif  // VORNIK_TESTS_VIDEO_TEST_RECORDS_H
