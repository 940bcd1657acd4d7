#include "core/DecoderRegistry.h"

#include <utility>

DecoderRegistry& GetDecoderRegistry() {
    // Heap-made and never freed: registrations may outlive every other static object. The
    // local static makes creation thread-safe, and a creation that throws is retried next time.
    static DecoderRegistry* const registry = new DecoderRegistry();
    return *registry;
}

DecoderRegistration::DecoderRegistration(const char* name, const char* description,
                                         DecoderFactory factory)
    : name(name), description(description), factory(std::move(factory)) {
    Register();
}

DecoderRegistration::~DecoderRegistration() {
    DecoderRegistry& registry = GetDecoderRegistry();
    const auto it = registry.find(name);
    if (it != registry.end() && it->second == this) {
        registry.erase(it);
    }
}

void DecoderRegistration::Register() {
    // emplace leaves an existing entry alone: the first registration of a name wins.
    GetDecoderRegistry().emplace(std::string(name), this);
}
