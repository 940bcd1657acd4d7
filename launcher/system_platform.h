// The platform layer the launcher programs are built with.
#pragma once

#ifdef _WIN32
#include "windows_platform.h"
namespace vornik::launcher {
using SystemPlatform = WindowsPlatform;
}
#else
#include "posix_platform.h"
namespace vornik::launcher {
using SystemPlatform = PosixPlatform;
}
#endif
