/*
 * Keeps the process-wide table of plug-in classes and runs their methods and fields by name. A
 * NativeClass looks its plug-in up once through Find and then calls it directly, outside the
 * registry's lock. That lock guards the table and its configured flag, not a plug-in's own maps,
 * so methods and fields belong in a plug-in before it is registered and shared.
 */
#include "services/bridge/NativeBridge.h"

#include "engine/core/StaticReset.h"
#include "services/bridge/DesktopPlugins.h"

namespace Skyhop {

namespace {

// The flag is kept apart from the map being empty, so unregistering the last plug-in does not
// bring the desktop set back.
struct Registry {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<NativePlugin>, std::less<>> plugins;
    bool configured = false;
};

Registry& TheRegistry() {
    static Registry registry;
    static const engine::ResetHook resetHook([] { NativeBridge::Reset(); });
    return registry;
}

}  // namespace

NativePlugin& NativePlugin::AddMethod(std::string name, Method method) {
    mMethods[std::move(name)] = std::move(method);
    return *this;
}

NativePlugin& NativePlugin::AddField(std::string name, NativeValue value) {
    mFields[std::move(name)] = std::move(value);
    return *this;
}

// The arguments are passed on unchecked, and whatever the method throws reaches the caller.
NativeValue NativePlugin::Call(const std::string& method, const NativeArgs& args) const {
    auto it = mMethods.find(method);
    if (it == mMethods.end())
        throw NativeBridgeError("no static method '" + method + "' in class " + mClassName);
    return it->second(args);
}

NativeValue NativePlugin::Get(const std::string& field) const {
    auto it = mFields.find(field);
    if (it == mFields.end())
        throw NativeBridgeError("no static field '" + field + "' in class " + mClassName);
    return it->second;
}

void NativeBridge::Register(std::shared_ptr<NativePlugin> plugin) {
    // A null plug-in is ignored before the flag is touched, so it does not stop the desktop set
    // from being installed later.
    if (!plugin) return;
    auto& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    r.configured = true;
    std::string name = plugin->className();
    r.plugins[std::move(name)] = std::move(plugin);
}

// Handles that already hold the plug-in keep it alive and can go on calling it.
void NativeBridge::Unregister(std::string_view className) {
    auto& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    if (auto it = r.plugins.find(className); it != r.plugins.end()) r.plugins.erase(it);
}

std::shared_ptr<NativePlugin> NativeBridge::Find(std::string_view className) {
    auto& r = TheRegistry();
    bool install = false;
    {
        std::lock_guard lock(r.mutex);
        if (!r.configured) {
            // Raised before the install starts, so a lookup made during it does not start another.
            r.configured = true;
            install = true;
        }
    }
    // Installing registers plug-ins, which takes the lock again.
    if (install) InstallDesktopPlugins();
    // The result is a shared copy, which stays valid after the lock is released even if the entry
    // is then removed.
    std::lock_guard lock(r.mutex);
    auto it = r.plugins.find(className);
    return it == r.plugins.end() ? nullptr : it->second;
}

// Clearing the flag too means the next Find installs the desktop plug-ins again, unless something
// is registered or MarkConfigured is called first.
void NativeBridge::Reset() {
    auto& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    r.plugins.clear();
    r.configured = false;
}

void NativeBridge::MarkConfigured() {
    auto& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    r.configured = true;
}

std::string_view NativeTypeName(const NativeValue& value) {
    // The numbers follow the order of the alternatives in NativeValue, so a change there must be
    // repeated here. An object pointer that is null still reads as "an object", not "null".
    switch (value.index()) {
        case 0:
            return "null";
        case 1:
            return "a boolean";
        case 2:
            return "an integer";
        case 3:
            return "a number";
        case 4:
            return "a string";
        case 5:
            return "a byte array";
        default:
            return "an object";
    }
}

NativeClass::NativeClass(std::string_view className) : mPlugin(NativeBridge::Find(className)) {
    if (!mPlugin) throw NativeBridgeError("class not found: " + std::string(className));
}

// Only the count is checked, not the types: 7 values for a count of 8 raise "takes 8 arguments,
// got 7".
void ExpectArgCount(std::string_view method, const NativeArgs& args, std::size_t count) {
    if (args.size() != count)
        throw NativeBridgeError(std::string(method) + " takes " + std::to_string(count) + " arguments, got " +
                                std::to_string(args.size()));
}

}  // namespace Skyhop
