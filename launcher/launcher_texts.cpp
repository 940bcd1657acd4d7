/*
 * Defines the two text sets. Both start the same bundled runtime and differ only in script,
 * messages and caption.
 */
#include "launcher_texts.h"

namespace vornik::launcher {

// Each script part begins with a backslash, since the folder it is appended to ends without one.
const LauncherTexts kGameLauncherTexts = {
    u"%ls\\runtime\\python.exe",
    u"\\run.py",
    u"Vornik could not start. Keep the complete extracted package together.",
    u"Vornik closed with an error. See the newest session under saves\\logs.",
    u"Vornik",
};

const LauncherTexts kImporterLauncherTexts = {
    u"%ls\\runtime\\python.exe",
    u"\\tools\\kravo\\tool.py",
    u"The importer could not start. Extract it into the Vornik game folder.",
    u"The importer closed with an error. See saves\\content\\last-kravo-result.json.",
    u"kravo importer",
};

}  // namespace vornik::launcher
