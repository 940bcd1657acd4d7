// The two sets of texts from which the game launcher and the importer launcher are built.
#pragma once

namespace vornik::launcher {

struct LauncherTexts {
    const char16_t* runtimePathFormat;  // one %ls: the launcher's folder
    const char16_t* scriptPart;         // appended to the folder in the child's command line
    const char16_t* startFailureMessage;
    const char16_t* exitErrorMessage;
    const char16_t* caption;
};

extern const LauncherTexts kGameLauncherTexts;      // Vornik
extern const LauncherTexts kImporterLauncherTexts;  // kravo-import-gui

}  // namespace vornik::launcher
