#include "core/DCSDecoder.h"

uint8_t DCSDecoder::CheckROMs() {
    // Every check starts from "nothing detected".
    hardwareType = 1;
    osVersionIndex = 1;
    osVersionNumber = 0;
    if (chips[0].data == nullptr) {
        return 2;
    }
    // The chip-table scan and the version detection are not built yet: no table is accepted.
    return 2;
}
