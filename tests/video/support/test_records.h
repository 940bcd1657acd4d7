// Records for tests, fuzz targets and benchmarks (no test framework needed): bounds that lie inside
// every accepted range.
#ifndef VORNIK_TESTS_VIDEO_TEST_RECORDS_H
#define VORNIK_TESTS_VIDEO_TEST_RECORDS_H

#include "vornik_video.h"

// Generous bounds, all within their ranges.
vnv_bounds valid_bounds();

#endif  // VORNIK_TESTS_VIDEO_TEST_RECORDS_H
