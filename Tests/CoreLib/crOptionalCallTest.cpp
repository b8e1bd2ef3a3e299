#include "CoreLib/crOptionalCall.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>

namespace {

// Lets the tests see whether the binding kept its library open.
template <class Signature>
class PeekCall : public crOptionalCall<Signature> {
public:
    using crOptionalCall<Signature>::crOptionalCall;
    bool HoldsLibrary() const { return this->fLibrary != nullptr; }
};

// True while some part of the process holds the library open.
bool IsLoaded(const char* library) {
    void* handle = dlopen(library, RTLD_LAZY | RTLD_NOLOAD);
    if (!handle)
        return false;
    dlclose(handle);
    return true;
}

} // namespace

TEST(crOptionalCall, MissingLibraryIsUnavailable) {
    PeekCall<int(int)> call("libNoSuchLibrary.so.9", "whatever");
    EXPECT_FALSE(call);
    EXPECT_EQ(call.Get(), nullptr);
    EXPECT_FALSE(call.HoldsLibrary());
    EXPECT_FALSE(call(1).has_value());

    PeekCall<void()> none(nullptr, nullptr);
    EXPECT_FALSE(none);
    EXPECT_FALSE(none().has_value());
}

// libXpm is used by nothing else in this program, so whether it is loaded
// shows whether the binding closed it again.
TEST(crOptionalCall, MissingSymbolDoesNotKeepLibraryOpen) {
    ASSERT_FALSE(IsLoaded("libXpm.so.4"));
    {
        PeekCall<int()> call("libXpm.so", "XpmNoSuchFunction");
        EXPECT_FALSE(call);
        EXPECT_FALSE(call.HoldsLibrary());
        EXPECT_FALSE(call().has_value());
        EXPECT_FALSE(IsLoaded("libXpm.so.4"));
    }
    {
        PeekCall<void*()> bound("libXpm.so", "XpmCreateImageFromData");
        EXPECT_TRUE(bound);
        EXPECT_TRUE(bound.HoldsLibrary());
        EXPECT_TRUE(IsLoaded("libXpm.so.4"));
    }
    EXPECT_FALSE(IsLoaded("libXpm.so.4")); // closed on destruction
}

TEST(crOptionalCall, BindsTheX11LibrariesByTheirNames) {
    struct Case {
        const char* library;
        const char* symbol;
    };
    const Case cases[] = {
        {"libX11.so", "XOpenDisplay"},        {"libX11.so", "Xutf8DrawString"},
        {"libXfixes.so", "XFixesHideCursor"}, {"libXpm.so", "XpmCreateImageFromData"},
        {"libXrandr.so", "XRRSizes"},         {"libX11.so.6", "XFree"},
    };
    for (const Case& c : cases) {
        crOptionalCall<void()> call(c.library, c.symbol);
        EXPECT_TRUE(call) << c.library << " " << c.symbol;
        EXPECT_NE(call.Get(), nullptr);
    }
}

TEST(crOptionalCall, CallsTheRealFunction) {
    // XDisplayName hands back the name it was given; no display needed.
    crOptionalCall<char*(const char*)> displayName("libX11.so", "XDisplayName");
    ASSERT_TRUE(displayName);
    std::optional<char*> name = displayName("nowhere:7");
    ASSERT_TRUE(name.has_value());
    EXPECT_STREQ(*name, "nowhere:7");

    // No X server listens on this display: the call is made and gives null.
    struct Display;
    crOptionalCall<Display*(const char*)> openDisplay("libX11.so", "XOpenDisplay");
    ASSERT_TRUE(openDisplay);
    std::optional<Display*> display = openDisplay("/nonexistent/socket:4711");
    ASSERT_TRUE(display.has_value());
    EXPECT_EQ(*display, nullptr);
}

TEST(crOptionalCall, FunctionReturningNothingGivesEngagedOptional) {
    crOptionalCall<void(double, double*, double*)> sincos("libm.so.6", "sincos");
    ASSERT_TRUE(sincos);
    double s = 1.0, c = 0.0;
    std::optional<std::nullptr_t> made = sincos(0.0, &s, &c);
    EXPECT_TRUE(made.has_value());
    EXPECT_EQ(s, 0.0);
    EXPECT_EQ(c, 1.0);
}
