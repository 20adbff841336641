// The strings table: every section the device language might pick.
#include <stdexcept>
#include <string>

#include "fuzz/FuzzInput.h"
#include "game/StringsManager.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string xml(fuzzing::Text(data, size));
    for (const char* language : {"en", "ru", ""}) {
        try {
            Skyhop::StringsManager::ParseStrings(xml, language, "en");
        } catch (const std::runtime_error&) {
            // A broken section is reported this way by contract.
        }
    }
    return 0;
}
