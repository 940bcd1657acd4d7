/*
 * Records each host callback as an Event in call order. ToString and PrintTo render events, so
 * gtest can show them in failure messages.
 */
#include "support/TestHost.h"

#include <ostream>

void TestHost::ReceiveDataPort(uint8_t byte) {
    // The byte is recorded before onReceive runs, so the handler already sees it in `events`.
    events.push_back(Receive(byte));
    if (onReceive) {
        onReceive(byte);
    }
}

void TestHost::ClearDataPort() {
    events.push_back(Event{Event::kClear, 0});
}

void TestHost::SetBooting(bool booting) {
    events.push_back(Booting(booting));
}

std::string ToString(const TestHost::Event& event) {
    switch (event.kind) {
        case TestHost::Event::kReceive:
            return "Receive(" + std::to_string(event.value) + ")";
        case TestHost::Event::kClear:
            return "Clear";
        case TestHost::Event::kSetBooting:
            return event.value ? "SetBooting(true)" : "SetBooting(false)";
    }
    // Reached only for a kind outside the enum.
    return "?";
}

void PrintTo(const TestHost::Event& event, std::ostream* os) {
    *os << ToString(event);
}
