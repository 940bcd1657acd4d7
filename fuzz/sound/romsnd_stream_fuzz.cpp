// romsnd's stream form over arbitrary bytes at version index 5, 2 or 3.
#include "RomsndRun.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RunRomsnd(data, size, false, 16);
    return 0;
}
