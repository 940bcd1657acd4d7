/*
 * Generous fixed limits: 1920x1080 at 60 fps, one thread, a 1 MiB probe, 5 s preparation, 180 s
 * duration.
 */
#include "support/test_records.h"

vnv_bounds valid_bounds() {
    vnv_bounds bounds{};
    bounds.size = sizeof(vnv_bounds);
    bounds.max_width = 1920;
    bounds.max_height = 1080;
    bounds.max_fps = 60;
    bounds.threads = 1;
    bounds.probe_size = 1 << 20;
    bounds.preparation_timeout_ms = 5000;
    bounds.max_duration_us = 180000000;
    return bounds;
}
