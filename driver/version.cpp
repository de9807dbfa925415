#include "driver/version.h"

#include "driver/build_info.h"

namespace driver {

const char* ReleaseVersion() { return build::version; }

const char* InstalledReadme() { return build::readme; }

std::string BuildDescription() {
#if defined(__clang__)
  std::string text = std::string("clang++ ") + __clang_version__;
#elif defined(__GNUC__)
  std::string text = std::string("g++ ") + __VERSION__;
#else
  std::string text = "an unknown compiler";
#endif
  // __clang_version__ may end in a blank or a parenthesis with the sources it came from.
  while (!text.empty() && text.back() == ' ') text.pop_back();
  text += std::string(", ") + (build::type[0] != '\0' ? build::type : "no build type");
  if (build::revision[0] != '\0') text += std::string(", revision ") + build::revision;
  return text;
}

}  // namespace driver
