// Functions of optional system libraries, bound at run time.
#pragma once

#include <cstddef>
#include <optional>
#include <type_traits>

// crOptionalCallBase opens a library and looks up one symbol when it is
// constructed; it closes the library again when the symbol is missing, and on
// destruction. Both handles are null unless the binding succeeded; nothing is
// ever retried or logged: the caller decides what a missing function means.
// Instances are static objects made before main on one thread and only read
// afterwards. Each instance opens the library for itself; the loader counts
// the openings.
class crOptionalCallBase {
public:
    crOptionalCallBase(const crOptionalCallBase&) = delete;
    crOptionalCallBase& operator=(const crOptionalCallBase&) = delete;

    explicit operator bool() const { return fValue != nullptr; }

protected:
    crOptionalCallBase(const char* library, const char* symbol);
    ~crOptionalCallBase();

    void* fLibrary; // dynamic-loader handle, or null
    void* fValue;   // the function's address, or null
};

template <class Signature>
class crOptionalCall;

// One optional function with a fixed signature. Calling it gives an engaged
// optional when the function was called (holding nullptr for a function that
// returns nothing) and an empty one when it is unavailable.
template <class R, class... Args>
class crOptionalCall<R(Args...)> : public crOptionalCallBase {
public:
    using Function = R (*)(Args...);
    using Result = std::conditional_t<std::is_void_v<R>, std::nullptr_t, R>;

    crOptionalCall(const char* library, const char* symbol) : crOptionalCallBase(library, symbol) {}

    Function Get() const { return reinterpret_cast<Function>(fValue); }

    std::optional<Result> operator()(Args... args) const {
        Function function = Get();
        if (!function)
            return std::nullopt;
        if constexpr (std::is_void_v<R>) {
            function(args...);
            return nullptr;
        } else {
            return function(args...);
        }
    }
};
