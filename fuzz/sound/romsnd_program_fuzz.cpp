// romsnd's track-program form over arbitrary bytes: the program and the streams it points at.
#include "RomsndRun.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RunRomsnd(data, size, true, 32);
    return 0;
}
