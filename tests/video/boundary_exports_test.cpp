// The shared library's export list, and its records' sizes as the caller sees them.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "support/memory_io.h"
#include "support/test_records.h"
#include "vornik_video.h"

// Defined in C; returns the sum of the record sizes as a C compiler lays them out.
extern "C" int vnv_test_c_record_sizes(void);

namespace {

// The test compares whole sets, so any extra or missing exported symbol fails it.
const std::set<std::string> kExports = {"vnv_abi_version", "vnv_struct_size", "vnv_probe",
                                        "vnv_open",        "vnv_next",        "vnv_cancel",
                                        "vnv_close"};

std::set<std::string> defined_dynamic_symbols(const std::string& library) {
    std::set<std::string> names;
    // VNV_TEST_NM comes from the build. -D lists the dynamic symbol table, and --defined-only
    // leaves out imported symbols. Single quotes keep a path containing spaces intact.
    const std::string command = std::string(VNV_TEST_NM) + " -D --defined-only '" + library + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << "cannot run " << command;
        return names;
    }
    char line[512];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::string text(line);
        text.erase(std::remove(text.begin(), text.end(), '\n'), text.end());
        // The name is the last blank-separated field of an nm line; a line with no blank is taken
        // whole.
        const size_t last_blank = text.rfind(' ');
        names.insert(last_blank == std::string::npos ? text : text.substr(last_blank + 1));
    }
    // A nonzero exit status from nm fails the test.
    EXPECT_EQ(pclose(pipe), 0) << command;
    return names;
}

TEST(BoundaryExports, LibraryExportsExactlyTheSevenFunctions) {
    EXPECT_EQ(defined_dynamic_symbols(VNV_TEST_LIBRARY_PATH), kExports);
}

TEST(BoundaryExports, LoadedLibraryAnswersThroughItsExports) {
    // RTLD_NOW resolves every symbol at load time, so a missing dependency fails here rather than
    // at first use.
    void* library = dlopen(VNV_TEST_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    for (const std::string& name : kExports) {
        EXPECT_NE(dlsym(library, name.c_str()), nullptr) << name;
    }
    // Calls go through dlsym pointers into the loaded copy, not through the functions linked into
    // the test.
    auto abi_version = reinterpret_cast<int32_t (*)()>(dlsym(library, "vnv_abi_version"));
    auto struct_size = reinterpret_cast<int32_t (*)(uint32_t)>(dlsym(library, "vnv_struct_size"));
    auto close = reinterpret_cast<void (*)(vnv_decoder*)>(dlsym(library, "vnv_close"));
    ASSERT_NE(abi_version, nullptr);
    ASSERT_NE(struct_size, nullptr);
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(abi_version(), 1);
    EXPECT_EQ(struct_size(VNV_STRUCT_FRAME), 48);
    // Closing a null handle must return without crashing.
    close(nullptr);

    // A whole probe through the loaded library, FFmpeg included.
    auto probe = reinterpret_cast<decltype(&vnv_probe)>(dlsym(library, "vnv_probe"));
    ASSERT_NE(probe, nullptr);
    std::ifstream in(std::string(VNV_TEST_FIXTURE_DIR) + "/h264_faststart_1s.mp4",
                     std::ios::binary);
    MemoryFile file(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}));
    const vnv_io io = file.io();
    const vnv_bounds bounds = valid_bounds();
    vnv_info info{};
    // The library reads the caller's record size from `size`.
    info.size = sizeof info;
    char message[128] = "";
    EXPECT_EQ(probe(&io, &bounds, &info, message, sizeof message), 0) << message;
    EXPECT_EQ(info.width, 64);
    dlclose(library);
}

TEST(BoundaryRecords, StructSizeAnswersEachIndexAndZeroForOthers) {
    struct Case {
        uint32_t index;
        int32_t size;
    };
    // The four known indexes, followed by 4 (one past them) and extreme values, each of which must
    // give 0.
    const Case cases[] = {{VNV_STRUCT_IO, 32},
                          {VNV_STRUCT_BOUNDS, 40},
                          {VNV_STRUCT_INFO, 56},
                          {VNV_STRUCT_FRAME, 48},
                          {4, 0},
                          {0x7FFFFFFFu, 0},
                          {0x80000000u, 0},
                          {0xFFFFFFFFu, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(vnv_struct_size(c.index), c.size) << "index " << c.index;
    }
    // A negative value passed as the unsigned index is just another unknown index.
    EXPECT_EQ(vnv_struct_size(static_cast<uint32_t>(-1)), 0);
}

TEST(BoundaryRecords, AbiVersionIsOne) {
    EXPECT_EQ(vnv_abi_version(), 1);
}

TEST(BoundaryRecords, CSeesTheSameRecordSizesAsCpp) {
    EXPECT_EQ(vnv_test_c_record_sizes(), 32 + 40 + 56 + 48);
}

}  // namespace
