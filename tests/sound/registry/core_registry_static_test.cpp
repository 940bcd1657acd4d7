// Registrations made before main, as decoder kinds make them. This program links only the
// registry, so nothing else registers.
#include <gtest/gtest.h>

#include <cstddef>

#include "core/DecoderRegistry.h"

namespace {

int firstFactoryCalls = 0;
int secondFactoryCalls = 0;

// Runs before the registrations below (same translation unit, earlier definition).
const std::size_t registrySizeBeforeRegistration = GetDecoderRegistry().size();
const DecoderRegistry* const registryBeforeRegistration = &GetDecoderRegistry();

DecoderRegistration firstDuplicate("dup", "first", [](DCSDecoder::Host*) -> DCSDecoder* {
    ++firstFactoryCalls;
    return nullptr;
});
DecoderRegistration secondDuplicate("dup", "second", [](DCSDecoder::Host*) -> DCSDecoder* {
    ++secondFactoryCalls;
    return nullptr;
});
DecoderRegistration upperCase("DUP", "upper",
                              [](DCSDecoder::Host*) -> DCSDecoder* { return nullptr; });

TEST(CoreRegistryStaticTest, RegistryIsEmptyBeforeTheFirstRegistrationAndStaysTheSame) {
    EXPECT_EQ(registrySizeBeforeRegistration, 0u);
    EXPECT_EQ(registryBeforeRegistration, &GetDecoderRegistry());
}

TEST(CoreRegistryStaticTest, FirstRegistrationOfANameWins) {
    const DecoderRegistry& registry = GetDecoderRegistry();
    ASSERT_EQ(registry.count("dup"), 1u);
    const DecoderRegistration* record = registry.at("dup");
    EXPECT_EQ(record, &firstDuplicate);
    EXPECT_STREQ(record->description, "first");

    EXPECT_EQ(record->factory(nullptr), nullptr);
    EXPECT_EQ(firstFactoryCalls, 1);
    EXPECT_EQ(secondFactoryCalls, 0);
}

TEST(CoreRegistryStaticTest, NamesDifferingOnlyInCaseAreSeparateEntries) {
    const DecoderRegistry& registry = GetDecoderRegistry();
    ASSERT_EQ(registry.size(), 2u);
    // Byte-wise order puts upper case first.
    EXPECT_EQ(registry.begin()->first, "DUP");
    EXPECT_EQ(registry.begin()->second, &upperCase);
    EXPECT_EQ(std::next(registry.begin())->first, "dup");
}

}  // namespace
