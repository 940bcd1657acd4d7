// Built once per launcher: VORNIK_IMPORTER_LAUNCHER selects the importer's texts.
#include "launcher_main.h"

#include "launcher_core.h"
#include "launcher_texts.h"
#include "system_platform.h"

namespace {

#ifdef VORNIK_IMPORTER_LAUNCHER
const vornik::launcher::LauncherTexts& kTexts = vornik::launcher::kImporterLauncherTexts;
#else
const vornik::launcher::LauncherTexts& kTexts = vornik::launcher::kGameLauncherTexts;
#endif

// Static storage: the three buffers hold 131072 wide characters, which is 256 KiB, all used by the
// one RunLauncher call.
vornik::launcher::LauncherBuffers buffers;

}  // namespace

std::int32_t launcher_main(void* /*instance*/, void* /*previousInstance*/,
                           char16_t* commandLineTail, std::int32_t /*showMode*/) {
    vornik::launcher::SystemPlatform platform;
    return vornik::launcher::RunLauncher(platform, kTexts, buffers, commandLineTail);
}
