#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "core/DCSDecoder.h"

// A host that records every callback in order.
class TestHost : public DCSDecoder::Host {
public:
    struct Event {
        enum Kind { kReceive, kClear, kSetBooting } kind;
        int value;  // the byte, or 0/1 for SetBooting
        bool operator==(const Event& other) const {
            return kind == other.kind && value == other.value;
        }
    };

    static Event Receive(uint8_t byte) { return Event{Event::kReceive, byte}; }
    static Event Booting(bool booting) { return Event{Event::kSetBooting, booting ? 1 : 0}; }

    void ReceiveDataPort(uint8_t byte) override;
    void ClearDataPort() override;
    void SetBooting(bool booting) override;

    // Runs inside ReceiveDataPort, after the byte is recorded; lets a test act as a host that
    // answers at once.
    std::function<void(uint8_t)> onReceive;

    std::vector<Event> events;
};

std::string ToString(const TestHost::Event& event);
void PrintTo(const TestHost::Event& event, std::ostream* os);
