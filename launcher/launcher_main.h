#pragma once

#include <cstdint>

// The launcher's entry, called by the start-up like a Windows GUI entry point. Only the
// command-line tail is used.
std::int32_t launcher_main(void* instance, void* previousInstance, char16_t* commandLineTail,
                           std::int32_t showMode);
