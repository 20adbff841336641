/*
 * Serves localised texts from one in-memory table, filled from the XML section that matches the
 * device language. PrepareForRun triggers the first Instance call, which runs Init; Init gets the
 * language and hands it through GetStringsOf to ParseStrings. A missing resource or section gives
 * an empty table, while malformed content throws. GetString only reads the finished table.
 */
#include "game/StringsManager.h"

#include <pugixml.hpp>
#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/core/StaticReset.h"
#include "engine/data/Resources.h"
#include "engine/data/Xml.h"
#include "services/bridge/AndroidUtils.h"
#include "services/bridge/NativeBridge.h"
#include "services/common/ServiceStrings.h"

namespace Skyhop {

std::unique_ptr<StringsManager> StringsManager::_instance;

namespace {

// The concatenated text inside an element, entities already decoded by the parser.
void AppendInnerText(const pugi::xml_node& node, std::string& out) {
    // Walks children in document order and descends into nested elements, so "Lo<b>ad</b>ing"
    // gives "Loading"; comments add nothing.
    for (pugi::xml_node child : node.children()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
            out += child.value();
        } else if (child.type() == pugi::node_element) {
            AppendInnerText(child, out);
        }
    }
}

}  // namespace

void StringsManager::PrepareForRun() {
    try {
        Instance();
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("The strings table could not be read: ") + e.what());
    }
    // Calls Instance() at each lookup instead of keeping a reference, because a reset destroys the
    // instance and the next call builds another.
    ServiceStrings::SetLookup([](const std::string& key) {
        std::string text = Instance().GetString(key);
        return text.empty() ? key : text;
    });
}

StringsManager& StringsManager::Instance() {
    if (!_instance) {
        static const engine::ResetHook resetHook("StringsManager", [] { _instance.reset(); });
        // Stored before Init runs, so an exception there still leaves an instance and the next
        // call skips the load.
        _instance.reset(new StringsManager());
        _instance->Init();
    }
    return *_instance;
}

void StringsManager::Init() {
    _strings.clear();
    std::string language;
    try {
        language = CompatUtils::GetLanguage();
    } catch (const NativeBridgeError& e) {
        // Without the utilities plug-in we cannot know the language; English is the safe guess.
        engine::Log::Error(std::string("StringsManager: no device language: ") + e.what());
        language = DefautLanguage;
    }
    // Assigned only once parsing has succeeded: a throw leaves the table cleared, never half
    // filled.
    _strings = GetStringsOf(language, DefautLanguage);
}

StringsManager::StringMap StringsManager::GetStringsOf(const std::string& language,
                                                       const std::string& defaultLanguage) {
    std::optional<std::string> text = engine::Resources::LoadText(ResourcePath);
    if (!text) {
        engine::Log::Warning(std::string("StringsManager: no \"") + ResourcePath +
                             "\" resource; every text is empty");
        return {};
    }
    return ParseStrings(*text, language, defaultLanguage);
}

StringsManager::StringMap StringsManager::ParseStrings(const std::string& xml, const std::string& language,
                                                       const std::string& defaultLanguage) {
    auto document = engine::LoadXmlDocument(xml);
    if (!document.ok()) throw std::runtime_error("strings is not well-formed XML: " + document.error());
    pugi::xml_node resources = document.value()->child("resources");
    if (!resources) return {};
    pugi::xml_node section = resources.child(language.c_str());
    // With sections "en" and "ru", a device language of "de" reads "en".
    if (!section) section = resources.child(defaultLanguage.c_str());
    if (!section) return {};

    StringMap strings;
    for (pugi::xml_node entry : section.children()) {
        // Skips nodes such as comments between entries; an element of whatever tag name counts as
        // an entry.
        if (entry.type() != pugi::node_element) continue;
        pugi::xml_attribute name = entry.attribute("name");
        if (!name) {
            throw std::runtime_error(std::string("<") + entry.name() +
                                     "> has no name attribute. language: " + language);
        }
        std::string key = name.value();
        std::string value;
        AppendInnerText(entry, value);
        if (value.empty()) throw std::runtime_error(key + " value IsNullOrEmpty. language: " + language);
        // emplace keeps the first entry and returns false for a repeated key. Only the value is
        // moved, so key is still intact for the message.
        if (!strings.emplace(key, std::move(value)).second)
            throw std::runtime_error(key + " exists in the dictionary. language: " + language);
    }
    return strings;
}

std::string StringsManager::GetString(const std::string& key, const std::string& defValue) const {
    // find leaves the table unchanged: an unknown key with defValue "?" returns "?" and adds no
    // entry.
    auto it = _strings.find(key);
    if (it == _strings.end() || it->second.empty()) return defValue;
    return it->second;
}

}  // namespace Skyhop
