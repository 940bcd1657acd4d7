/*
 * Tests the global decoder registry. Constructing a DecoderRegistration adds its name, description
 * and factory under the name, and destroying it removes the entry only if that registration owns
 * it. The first registration for a name keeps the entry, and names are ordered by byte value.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/DecoderRegistry.h"
#include "support/TestDecoder.h"
#include "support/TestHost.h"

namespace {

// MakeTestDecoder returns a real decoder bound to the host, while MakeNothing returns null for
// records whose factory is never called.
DCSDecoder* MakeTestDecoder(DCSDecoder::Host* host) {
    return new TestDecoder(host);
}
DCSDecoder* MakeNothing(DCSDecoder::Host*) {
    return nullptr;
}

TEST(CoreRegistryTest, RegisteredFactoryMakesADecoderForTheHost) {
    DecoderRegistration registration("core-test-kind", "Test decoder kind", MakeTestDecoder);
    const DecoderRegistry& registry = GetDecoderRegistry();
    const auto it = registry.find("core-test-kind");
    ASSERT_NE(it, registry.end());
    // The entry points at the registration object itself.
    EXPECT_EQ(it->second, &registration);
    EXPECT_STREQ(it->second->name, "core-test-kind");
    EXPECT_STREQ(it->second->description, "Test decoder kind");

    TestHost host;
    std::unique_ptr<DCSDecoder> decoder(it->second->factory(&host));
    ASSERT_NE(decoder, nullptr);
    EXPECT_EQ(decoder->host, &host);
    EXPECT_STREQ(decoder->Description(), "Test decoder");
}

TEST(CoreRegistryTest, FirstRegistrationWinsAndOnlyItsOwnerErasesTheEntry) {
    const size_t before = GetDecoderRegistry().size();
    auto first = std::make_unique<DecoderRegistration>("core-dup", "first", MakeTestDecoder);
    {
        DecoderRegistration second("core-dup", "second", MakeNothing);
        EXPECT_EQ(GetDecoderRegistry().at("core-dup"), first.get());
        second.Register();  // registering again changes nothing either
        EXPECT_EQ(GetDecoderRegistry().at("core-dup"), first.get());
    }
    // The loser's destruction left the winner's entry in place.
    EXPECT_EQ(GetDecoderRegistry().at("core-dup"), first.get());
    // Destroying the owner removes the name and returns the registry to its starting size.
    first.reset();
    EXPECT_EQ(GetDecoderRegistry().count("core-dup"), 0u);
    EXPECT_EQ(GetDecoderRegistry().size(), before);
}

TEST(CoreRegistryTest, NamesAreOrderedByteWise) {
    // Byte order puts 'B' (0x42) before 'a' (0x61), "core-a" before "core-ab", and the 0xC3 lead
    // byte after every ASCII letter.
    const char* names[] = {"core-b", "core-a", "core-ab", "core-B", "core-\xC3\xA9"};
    std::vector<std::unique_ptr<DecoderRegistration>> records;
    for (const char* name : names) {
        records.push_back(std::make_unique<DecoderRegistration>(name, "", MakeNothing));
    }
    std::vector<std::string> seen;
    for (const auto& entry : GetDecoderRegistry()) {
        // The registry is global and may hold other names, so only names with the test prefix are
        // compared.
        if (entry.first.compare(0, 5, "core-") == 0) {
            seen.push_back(entry.first);
        }
    }
    const std::vector<std::string> expected = {"core-B", "core-a", "core-ab", "core-b",
                                               "core-\xC3\xA9"};
    EXPECT_EQ(seen, expected);
}

TEST(CoreRegistryTest, RegistryIsOneObject) {
    EXPECT_EQ(&GetDecoderRegistry(), &GetDecoderRegistry());
}

TEST(CoreRegistryTest, RecordKeepsTheNameTextByPointer) {
    static const char kName[] = "core-pointer";
    DecoderRegistration registration(kName, "d", MakeNothing);
    // Pointer equality: the record and the entry hold kName itself, so the text must outlive the
    // registration.
    EXPECT_EQ(registration.name, kName);
    EXPECT_EQ(GetDecoderRegistry().at("core-pointer")->name, kName);
}

}  // namespace
