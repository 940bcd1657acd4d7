#pragma once

#include <cstdint>
#include <vector>

// How the track variables and the indirect track tables of a ROM set fit together.
struct IndirectTableInfo {
    struct Variable {
        uint32_t number = 0;    // 0 to 255
        uint32_t maxValue = 0;  // largest value a SetVariable event gives it; 0 when none
    };
    struct Table {
        int32_t number = 0;              // index of its entry in the indirect-table directory
        std::vector<uint16_t> tracks;    // the first entries of the table, in ROM order
        std::vector<uint8_t> variables;  // variables that deferred indirect tracks use it with
    };

    std::vector<Variable> variables;
    std::vector<Table> tables;
};
