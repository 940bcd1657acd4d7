/* Compiles the public header as C: it must stand on its own in a C translation unit. */
#include "vornik_video.h"

int vnv_test_c_record_sizes(void);

int vnv_test_c_record_sizes(void) {
    return (int)(sizeof(vnv_io) + sizeof(vnv_bounds) + sizeof(vnv_info) + sizeof(vnv_frame));
}
