/*
 * Builds each resource on its first request and returns a copy of the cached bytes. A build that
 * throws leaves its once_flag unset, so the next request tries again.
 */
#include "platform/Resources.h"

#include <mutex>
#include <string>

namespace platform {

std::vector<uint8_t> loadResource(std::string_view name)
{
    static std::once_flag logoOnce, fontOnce;
    static std::vector<uint8_t> logo, font;
    if (name == "LOGO1") {
        std::call_once(logoOnce, [] { logo = buildLogoXyz(); });
        return logo;
    }
    if (name == "EXFONT") {
        std::call_once(fontOnce, [] { font = buildExtraFontBmp(); });
        return font;
    }
    throw EResNotFound("Resource \"" + std::string(name) + "\" not found.");
}

}  // namespace platform
