#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

// Our stand-in for the phone's bridge to platform classes: plug-in classes are found by their fully
// qualified name and their static methods are called by name with a list of arguments. The desktop
// build registers plug-ins written in C++; a phone build would fill the same registry through JNI.

namespace Skyhop {

class NativeObject;

using NativeBytes = std::vector<std::uint8_t>;
using NativeObjectPtr = std::shared_ptr<NativeObject>;
// One argument or result of a bridge call; std::monostate is the platform's null.
using NativeValue =
    std::variant<std::monostate, bool, std::int64_t, double, std::string, NativeBytes, NativeObjectPtr>;
using NativeArgs = std::vector<NativeValue>;

// Raised by the bridge at the call site: unknown class, method or field, or a wrong argument or result.
class NativeBridgeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An object that lives on the platform side (an activity) or is seen by it (a proxy of ours).
class NativeObject {
public:
    virtual ~NativeObject() = default;
    // The platform class or interface name of the object.
    virtual std::string className() const = 0;
};

// A platform object with nothing but a class name; the desktop's "current activity" is one.
class PlatformObject : public NativeObject {
public:
    explicit PlatformObject(std::string name) : mName(std::move(name)) {}
    std::string className() const override { return mName; }

private:
    std::string mName;
};

// An object of ours that the platform side sees as an implementation of one of its interfaces.
class NativeProxy : public NativeObject {
public:
    explicit NativeProxy(std::string interfaceName) : mInterface(std::move(interfaceName)) {}
    std::string className() const override { return mInterface; }
    // Called by the platform side: runs a method of the interface by name; unknown names raise.
    virtual NativeValue Invoke(const std::string& method, const NativeArgs& args) = 0;

private:
    std::string mInterface;
};

// A plug-in class: its static methods and static fields, by name.
class NativePlugin {
public:
    using Method = std::function<NativeValue(const NativeArgs& args)>;

    explicit NativePlugin(std::string className) : mClassName(std::move(className)) {}
    // The fully qualified class name the plug-in is registered under.
    const std::string& className() const { return mClassName; }
    // Adds or replaces a static method; returns *this so plug-ins read as a list.
    NativePlugin& AddMethod(std::string name, Method method);
    // Adds or replaces a static field.
    NativePlugin& AddField(std::string name, NativeValue value);
    // Calls a static method; raises NativeBridgeError when there is no such method.
    NativeValue Call(const std::string& method, const NativeArgs& args) const;
    // Reads a static field; raises NativeBridgeError when there is no such field.
    NativeValue Get(const std::string& field) const;

private:
    std::string mClassName;
    std::map<std::string, Method, std::less<>> mMethods;
    std::map<std::string, NativeValue, std::less<>> mFields;
};

// The registry of plug-in classes. The first lookup in a process that has registered nothing installs
// the desktop plug-ins; a test registers its own first and gets only those.
class NativeBridge {
public:
    // Registers a plug-in under its class name, replacing one of the same name.
    static void Register(std::shared_ptr<NativePlugin> plugin);
    // Removes the plug-in of this class name, if any.
    static void Unregister(std::string_view className);
    // The plug-in of this class name, or nullptr.
    static std::shared_ptr<NativePlugin> Find(std::string_view className);
    // Forgets every plug-in and the installed flag (the test reset point).
    static void Reset();
    // Marks the registry as configured without adding anything (so no desktop plug-ins appear).
    static void MarkConfigured();
};

// A readable name of a value's type for error messages ("a string", "null", ...).
std::string_view NativeTypeName(const NativeValue& value);

// Turns a C++ argument into its bridge form (integers widen, strings copy, nullptr is null).
template <class T>
NativeValue ToNative(T&& value) {
    using D = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<D, NativeValue>) {
        return std::forward<T>(value);
    } else if constexpr (std::is_same_v<D, std::nullptr_t> || std::is_same_v<D, std::monostate>) {
        return std::monostate{};
    } else if constexpr (std::is_same_v<D, bool>) {
        return value;
    } else if constexpr (std::is_integral_v<D>) {
        return static_cast<std::int64_t>(value);
    } else if constexpr (std::is_floating_point_v<D>) {
        return static_cast<double>(value);
    } else if constexpr (std::is_convertible_v<T, std::string_view>) {
        return std::string(std::string_view(value));
    } else if constexpr (std::is_same_v<D, NativeBytes>) {
        return std::forward<T>(value);
    } else if constexpr (std::is_same_v<D, std::optional<std::string>>) {
        return value ? NativeValue(*value) : NativeValue(std::monostate{});
    } else {
        static_assert(std::is_convertible_v<D, NativeObjectPtr>, "no bridge form for this argument type");
        return NativeObjectPtr(std::forward<T>(value));
    }
}

// Turns a bridge result into R; raises NativeBridgeError when the value has another type.
template <class R>
R FromNative(const NativeValue& value, std::string_view what) {
    auto wrong = [&](std::string_view expected) {
        return NativeBridgeError(std::string(what) + " gave " + std::string(NativeTypeName(value)) +
                                 ", expected " + std::string(expected));
    };
    if constexpr (std::is_void_v<R>) {
        return;
    } else if constexpr (std::is_same_v<R, bool>) {
        if (auto* v = std::get_if<bool>(&value)) return *v;
        throw wrong("a boolean");
    } else if constexpr (std::is_integral_v<R>) {
        if (auto* v = std::get_if<std::int64_t>(&value)) return static_cast<R>(*v);
        throw wrong("an integer");
    } else if constexpr (std::is_floating_point_v<R>) {
        if (auto* v = std::get_if<double>(&value)) return static_cast<R>(*v);
        if (auto* v = std::get_if<std::int64_t>(&value)) return static_cast<R>(*v);
        throw wrong("a number");
    } else if constexpr (std::is_same_v<R, std::string>) {
        if (auto* v = std::get_if<std::string>(&value)) return *v;
        throw wrong("a string");
    } else if constexpr (std::is_same_v<R, NativeBytes>) {
        if (auto* v = std::get_if<NativeBytes>(&value)) return *v;
        throw wrong("a byte array");
    } else if constexpr (std::is_same_v<R, NativeValue>) {
        return value;
    } else {
        static_assert(std::is_same_v<R, NativeObjectPtr>, "no bridge form for this result type");
        if (std::holds_alternative<std::monostate>(value)) return nullptr;
        if (auto* v = std::get_if<NativeObjectPtr>(&value)) return *v;
        throw wrong("an object");
    }
}

// A handle on a plug-in class, as the callers write it: NativeClass(name).CallStatic<bool>("m", a, b).
// Constructing it for a class nobody registered raises NativeBridgeError.
class NativeClass {
public:
    explicit NativeClass(std::string_view className);

    // Calls a static method with the arguments in order and converts its result to R.
    template <class R = void, class... A>
    R CallStatic(const std::string& method, A&&... args) const {
        NativeArgs list;
        list.reserve(sizeof...(A));
        (list.push_back(ToNative(std::forward<A>(args))), ...);
        NativeValue result = mPlugin->Call(method, list);
        return FromNative<R>(result, mPlugin->className() + "." + method);
    }

    // Reads a static field and converts it to R.
    template <class R>
    R GetStatic(const std::string& field) const {
        return FromNative<R>(mPlugin->Get(field), mPlugin->className() + "." + field);
    }

private:
    std::shared_ptr<NativePlugin> mPlugin;
};

// Raises NativeBridgeError unless args has exactly count entries (plug-ins check their arguments).
void ExpectArgCount(std::string_view method, const NativeArgs& args, std::size_t count);

}  // namespace Skyhop
