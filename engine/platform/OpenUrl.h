#pragma once

#include <string>

namespace engine {

// True for the URLs the desktop hands to the system: http or https with a host, no spaces or control
// characters. Anything else (file:, javascript:, a leading '-' read as an option) is refused.
bool IsOpenableUrl(const std::string& url);

// Opens `url` in the system browser with xdg-open (run directly, no shell). Logs and returns false for a
// refused URL or when xdg-open can't be started. Does not wait for the browser; when xdg-open ends in
// failure (nothing to open it with) it is logged later. Every failure goes to
// Application::ReportUrlNotOpened.
bool OpenUrlWithSystem(const std::string& url);

}  // namespace engine
