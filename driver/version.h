// The release's version and what this binary was built from: for --version, the UCI name and
// whoever asks.
#pragma once
#include <string>

namespace driver {

// "1.0.0": the release (the xboard protocol's texts keep versionText of driver/state.h).
const char* ReleaseVersion();
// "g++ 12.2.0, Release, revision 0123456789ab" (no revision when the build does not know it).
std::string BuildDescription();
// Where an install of this build puts the README.
const char* InstalledReadme();

}  // namespace driver
