// The engine's own declarations of the X records must match the libraries'
// layout exactly: a wrong offset would read garbage from every event. Both
// sets of declarations are included here, which also shows they coexist.
#include <gtest/gtest.h>

#include <cstddef>

// The X headers define many plain macros (None, Bool, KeyPress...): they come
// after gtest, and the engine's header after them.
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include "vfDisplayHelpers/voX11Types.h"

namespace {

// Compares a field's place and its width, since either alone can agree by chance: an int and a
// long may start at the same offset yet differ in size. The macro expands to two statements and
// leaves the last semicolon to the caller, so it can't be the body of an if without braces.
#define EXPECT_SAME_FIELD(type, field)                                                             \
    EXPECT_EQ(offsetof(voX11::type, field), offsetof(::type, field)) << #type "." #field;          \
    EXPECT_EQ(sizeof(voX11::type::field), sizeof(::type::field)) << #type "." #field

TEST(voX11Types, RecordsMatchTheLibraryLayout) {
    // The library fills a whole XEvent through the caller's pointer, so an engine union smaller
    // than the real one would be written past its end.
    EXPECT_EQ(sizeof(voX11::XEvent), sizeof(::XEvent));
    EXPECT_EQ(sizeof(voX11::Window), sizeof(::Window));
    EXPECT_EQ(sizeof(voX11::Atom), sizeof(::Atom));
    EXPECT_EQ(sizeof(voX11::KeySym), sizeof(::KeySym));

    EXPECT_EQ(sizeof(voX11::XAnyEvent), sizeof(::XAnyEvent));
    EXPECT_SAME_FIELD(XAnyEvent, window);

    EXPECT_EQ(sizeof(voX11::XKeyEvent), sizeof(::XKeyEvent));
    // The pointer types may differ between the two declarations; what counts is that they take the
    // same room, so that the fields behind them line up.
    EXPECT_SAME_FIELD(XKeyEvent, display);
    EXPECT_SAME_FIELD(XKeyEvent, window);
    EXPECT_SAME_FIELD(XKeyEvent, x);
    EXPECT_SAME_FIELD(XKeyEvent, state);
    EXPECT_SAME_FIELD(XKeyEvent, keycode);
    // This is the record's last field. A match here, together with the total size, also covers the
    // space taken by the fields in between that are not named.
    EXPECT_SAME_FIELD(XKeyEvent, same_screen);

    EXPECT_EQ(sizeof(voX11::XButtonEvent), sizeof(::XButtonEvent));
    EXPECT_SAME_FIELD(XButtonEvent, x);
    EXPECT_SAME_FIELD(XButtonEvent, y);
    EXPECT_SAME_FIELD(XButtonEvent, button);

    EXPECT_EQ(sizeof(voX11::XMotionEvent), sizeof(::XMotionEvent));
    EXPECT_SAME_FIELD(XMotionEvent, x);
    EXPECT_SAME_FIELD(XMotionEvent, y);
    EXPECT_SAME_FIELD(XMotionEvent, is_hint);

    EXPECT_EQ(sizeof(voX11::XConfigureEvent), sizeof(::XConfigureEvent));
    EXPECT_SAME_FIELD(XConfigureEvent, window);
    EXPECT_SAME_FIELD(XConfigureEvent, x);
    EXPECT_SAME_FIELD(XConfigureEvent, y);
    EXPECT_SAME_FIELD(XConfigureEvent, width);
    EXPECT_SAME_FIELD(XConfigureEvent, height);
    EXPECT_SAME_FIELD(XConfigureEvent, above);
    EXPECT_SAME_FIELD(XConfigureEvent, override_redirect);

    EXPECT_EQ(sizeof(voX11::XClientMessageEvent), sizeof(::XClientMessageEvent));
    EXPECT_SAME_FIELD(XClientMessageEvent, message_type);
    EXPECT_SAME_FIELD(XClientMessageEvent, format);
    // The payload is a union of byte, short and long arrays. Its size depends on the width of
    // long, so comparing it catches an array declared with fixed-width 32-bit items on a 64-bit
    // system.
    EXPECT_SAME_FIELD(XClientMessageEvent, data);

    EXPECT_EQ(sizeof(voX11::XMappingEvent), sizeof(::XMappingEvent));
    EXPECT_SAME_FIELD(XMappingEvent, count);

    EXPECT_EQ(sizeof(voX11::XSetWindowAttributes), sizeof(::XSetWindowAttributes));
    EXPECT_SAME_FIELD(XSetWindowAttributes, background_pixmap);
    EXPECT_SAME_FIELD(XSetWindowAttributes, background_pixel);
    EXPECT_SAME_FIELD(XSetWindowAttributes, event_mask);
    EXPECT_SAME_FIELD(XSetWindowAttributes, override_redirect);
    EXPECT_SAME_FIELD(XSetWindowAttributes, cursor);

    EXPECT_EQ(sizeof(voX11::XColor), sizeof(::XColor));
    EXPECT_SAME_FIELD(XColor, pixel);
    EXPECT_SAME_FIELD(XColor, blue);

    EXPECT_EQ(sizeof(voX11::XCharStruct), sizeof(::XCharStruct));
    EXPECT_EQ(sizeof(voX11::XFontStruct), sizeof(::XFontStruct));
    EXPECT_SAME_FIELD(XFontStruct, fid);
    EXPECT_SAME_FIELD(XFontStruct, per_char);
    EXPECT_SAME_FIELD(XFontStruct, ascent);
    EXPECT_SAME_FIELD(XFontStruct, descent);

    // Only these two fields are compared and the total size is not, so this gives no ground for
    // allocating or copying an XImage through the engine's declaration.
    EXPECT_SAME_FIELD(XImage, width);
    EXPECT_SAME_FIELD(XImage, height);

    // These records come as an array, so the size is the step from one entry to the next. A wrong
    // size would spoil the entries after the first even if both offsets were right.
    EXPECT_EQ(sizeof(voX11::XRRScreenSize), sizeof(::XRRScreenSize));
    EXPECT_SAME_FIELD(XRRScreenSize, width);
    EXPECT_SAME_FIELD(XRRScreenSize, height);
}

TEST(voX11Types, ConstantsMatchTheLibraries) {
    // The names on the right are macros from the X headers, which is why the engine's constants
    // carry a k prefix: without it the preprocessor would replace them wherever both headers are
    // included.
    EXPECT_EQ(voX11::kKeyPress, KeyPress);
    EXPECT_EQ(voX11::kKeyRelease, KeyRelease);
    EXPECT_EQ(voX11::kButtonPress, ButtonPress);
    EXPECT_EQ(voX11::kButtonRelease, ButtonRelease);
    EXPECT_EQ(voX11::kMotionNotify, MotionNotify);
    EXPECT_EQ(voX11::kEnterNotify, EnterNotify);
    EXPECT_EQ(voX11::kLeaveNotify, LeaveNotify);
    EXPECT_EQ(voX11::kExpose, Expose);
    EXPECT_EQ(voX11::kConfigureNotify, ConfigureNotify);
    EXPECT_EQ(voX11::kClientMessage, ClientMessage);
    EXPECT_EQ(voX11::kMappingNotify, MappingNotify);

    // The nine bits add up to 0x7F for the seven input masks, plus 0x8000 for exposure and 0x20000
    // for structure changes. A combined value can't reveal two masks that were swapped, so the two
    // high ones are also compared singly below.
    EXPECT_EQ(voX11::kKeyPressMask | voX11::kKeyReleaseMask | voX11::kButtonPressMask |
                  voX11::kButtonReleaseMask | voX11::kEnterWindowMask | voX11::kLeaveWindowMask |
                  voX11::kPointerMotionMask | voX11::kExposureMask | voX11::kStructureNotifyMask,
              0x2807FL);
    EXPECT_EQ(voX11::kExposureMask, ExposureMask);
    EXPECT_EQ(voX11::kStructureNotifyMask, StructureNotifyMask);
    // 1 for the pixmap, 2 for the pixel and 0x800 for the event mask.
    EXPECT_EQ(voX11::kCWBackPixmap | voX11::kCWBackPixel | voX11::kCWEventMask, 0x803UL);
    // The cast avoids comparing a signed macro with an unsigned constant.
    EXPECT_EQ(voX11::kInputOutput, static_cast<unsigned>(InputOutput));
    EXPECT_EQ(voX11::kCopyFromParent, CopyFromParent);
    EXPECT_EQ(voX11::kPropModeReplace, PropModeReplace);
    // The macro is defined in X11/Xatom.h, which is not among the includes above, so the number of
    // this predefined atom is written out.
    EXPECT_EQ(voX11::kAtomType, 4UL); // XA_ATOM
}

} // namespace
