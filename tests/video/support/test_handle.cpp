/*
 * Builds a handle through create_decoder with no message buffer, returning it only when creation
 * returns 0.
 */
#include "support/test_handle.h"

#include "decoder_handle.h"

using vornik::video::create_decoder;

vnv_decoder* make_handle(const vnv_io& io, const vnv_bounds& bounds) {
    vnv_decoder* decoder = nullptr;
    vnv_decoder* out = nullptr;
    return create_decoder(&io, &bounds, &out, nullptr, 0, &decoder) == 0 ? decoder : nullptr;
}
