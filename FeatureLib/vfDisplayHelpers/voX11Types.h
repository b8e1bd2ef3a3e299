// voX11: the few X11 types, records and constants that the client window and
// the display-mode helper pass to the X libraries.
//
// The X libraries are opened at run time, never linked, and their headers
// are not used: everything the engine hands to or reads from them is
// declared here with the layout those libraries use on Linux x86-64 (LP64:
// an X id is an unsigned long, a Bool and a Status are ints). Only the
// fields the engine reads or fills are named; records the engine never
// allocates (the display, the graphics context, an image) stay opaque or
// declare only their leading fields.
//
// Everything lives in the namespace voX11 and no name here is one that the
// X headers define as a macro, so a test can include both.
#pragma once

#include <cstdint>

namespace voX11 {

// ---- Ids and handles --------------------------------------------------------

using XID = unsigned long;
using Window = XID;
using Drawable = XID;
using Pixmap = XID;
using Font = XID;
using Colormap = XID;
using Atom = unsigned long;
using KeySym = XID;
using Time = unsigned long;
using XBool = int;   // the libraries' Bool
using XStatus = int; // the libraries' Status: 0 means failure

struct Display;        // one connection to a server; opaque
struct XGCRecord;      // a graphics context; opaque
struct XFontSetRecord; // a font set; opaque
using GC = XGCRecord*;
using XFontSet = XFontSetRecord*;
struct Visual;

// ---- Constants --------------------------------------------------------------

// Event types.
constexpr int kKeyPress = 2;
constexpr int kKeyRelease = 3;
constexpr int kButtonPress = 4;
constexpr int kButtonRelease = 5;
constexpr int kMotionNotify = 6;
constexpr int kEnterNotify = 7;
constexpr int kLeaveNotify = 8;
constexpr int kExpose = 12;
constexpr int kConfigureNotify = 22;
constexpr int kClientMessage = 33;
constexpr int kMappingNotify = 34;

// Event masks.
constexpr long kKeyPressMask = 1L << 0;
constexpr long kKeyReleaseMask = 1L << 1;
constexpr long kButtonPressMask = 1L << 2;
constexpr long kButtonReleaseMask = 1L << 3;
constexpr long kEnterWindowMask = 1L << 4;
constexpr long kLeaveWindowMask = 1L << 5;
constexpr long kPointerMotionMask = 1L << 6;
constexpr long kExposureMask = 1L << 15;
constexpr long kStructureNotifyMask = 1L << 17;

// Window attribute value mask bits of XCreateWindow.
constexpr unsigned long kCWBackPixmap = 1UL << 0;
constexpr unsigned long kCWBackPixel = 1UL << 1;
constexpr unsigned long kCWEventMask = 1UL << 11;

constexpr XID kNone = 0;
constexpr int kCopyFromParent = 0;
constexpr unsigned int kInputOutput = 1;
constexpr int kPropModeReplace = 0;
constexpr Atom kAtomType = 4; // the predefined atom ATOM, type of atom-valued properties
constexpr int kXpmSuccess = 0;

// ---- Records ------------------------------------------------------------------

struct XSetWindowAttributes {
    Pixmap background_pixmap;
    unsigned long background_pixel;
    Pixmap border_pixmap;
    unsigned long border_pixel;
    int bit_gravity;
    int win_gravity;
    int backing_store;
    unsigned long backing_planes;
    unsigned long backing_pixel;
    XBool save_under;
    long event_mask;
    long do_not_propagate_mask;
    XBool override_redirect;
    Colormap colormap;
    XID cursor;
};

struct XColor {
    unsigned long pixel;
    unsigned short red;
    unsigned short green;
    unsigned short blue;
    char flags;
    char pad;
};

struct XCharStruct {
    short lbearing;
    short rbearing;
    short width;
    short ascent;
    short descent;
    unsigned short attributes;
};

// Filled by the library; the engine reads the font id and the metrics.
struct XFontStruct {
    void* ext_data;
    Font fid;
    unsigned direction;
    unsigned min_char_or_byte2;
    unsigned max_char_or_byte2;
    unsigned min_byte1;
    unsigned max_byte1;
    XBool all_chars_exist;
    unsigned default_char;
    int n_properties;
    void* properties;
    XCharStruct min_bounds;
    XCharStruct max_bounds;
    XCharStruct* per_char;
    int ascent;
    int descent;
};

// Only the leading fields: images are made and destroyed by the libraries.
struct XImage {
    int width;
    int height;
};

// One screen size of the XRandR extension.
struct XRRScreenSize {
    int width;
    int height;
    int mwidth;
    int mheight;
};

// ---- Events ---------------------------------------------------------------------

struct XAnyEvent {
    int type;
    unsigned long serial;
    XBool send_event;
    Display* display;
    Window window;
};

// Key press and release.
struct XKeyEvent {
    int type;
    unsigned long serial;
    XBool send_event;
    Display* display;
    Window window;
    Window root;
    Window subwindow;
    Time time;
    int x, y;
    int x_root, y_root;
    unsigned int state;
    unsigned int keycode;
    XBool same_screen;
};

// Button press and release.
struct XButtonEvent {
    int type;
    unsigned long serial;
    XBool send_event;
    Display* display;
    Window window;
    Window root;
    Window subwindow;
    Time time;
    int x, y;
    int x_root, y_root;
    unsigned int state;
    unsigned int button;
    XBool same_screen;
};

struct XMotionEvent {
    int type;
    unsigned long serial;
    XBool send_event;
    Display* display;
    Window window;
    Window root;
    Window subwindow;
    Time time;
    int x, y;
    int x_root, y_root;
    unsigned int state;
    char is_hint;
    XBool same_screen;
};

struct XConfigureEvent {
    int type;
    unsigned long serial;
    XBool send_event;
    Display* display;
    Window event;
    Window window;
    int x, y;
    int width, height;
    int border_width;
    Window above;
    XBool override_redirect;
};

struct XClientMessageEvent {
    int type;
    unsigned long serial;
    XBool send_event;
    Display* display;
    Window window;
    Atom message_type;
    int format;
    union {
        char b[20];
        short s[10];
        long l[5];
    } data;
};

// Handed back to the library whole (keyboard mapping refresh).
struct XMappingEvent {
    int type;
    unsigned long serial;
    XBool send_event;
    Display* display;
    Window window;
    int request;
    int first_keycode;
    int count;
};

// The event record that the library fills: large enough for every event.
union XEvent {
    int type;
    XAnyEvent xany;
    XKeyEvent xkey;
    XButtonEvent xbutton;
    XMotionEvent xmotion;
    XConfigureEvent xconfigure;
    XClientMessageEvent xclient;
    XMappingEvent xmapping;
    long pad[24];
};

} // namespace voX11
