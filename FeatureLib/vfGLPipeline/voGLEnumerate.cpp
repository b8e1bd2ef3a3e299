/*
 * Probes what OpenGL the machine offers by building a real off-screen context and reading the
 * driver's strings from it. The EGL and GLX probes share one shape: find a display, pick a
 * configuration, make a context and a pbuffer, make them current, have FillRecord fill a fresh
 * record and append it if accepted, then undo the steps in reverse. FillRecord and its string
 * queries depend on the current context, so they must run between the make-current and the
 * release. The caller's display is used when given; otherwise each probe finds its own.
 */
#include "vfGLPipeline/voGLEnumerate.h"

#include "vfDisplayHelpers/voDisplayHelper.h"
#include "vfDisplayHelpers/voX11Calls.h"
#include "vfDisplayHelpers/voX11DisplayHelper.h"

#include <typeinfo>

// The epoxy headers pull in the X headers and their macros (None, Bool,
// Status ...), so they come after every engine header.
#include <epoxy/egl.h>
#include <epoxy/gl.h>
#include <epoxy/glx.h>

namespace {

// OpenGL 3.3, as epoxy counts versions (major * 10 + minor).
constexpr int kMinGLVersion = 33;

// The probe's pbuffer: the EGL probe renders nothing, the size is what the
// record's default mode would be.
constexpr EGLint kProbeWidth = 800;
constexpr EGLint kProbeHeight = 600;

// Text of a glGetString query; drivers have been seen to return null.
ST::string GLString(GLenum name) {
    // glGetString answers for the current context, and the text it returns stays the driver's, so
    // it is copied. The substitute_invalid mode replaces bytes that are not valid UTF-8 instead of
    // failing on them.
    const auto* text = reinterpret_cast<const char*>(glGetString(name));
    return text ? ST::string(text, ST::substitute_invalid) : ST::string();
}

// The GLX drawable the probe makes its context current on. GLX answers
// glXMakeCurrent without a drawable with BadMatch, which Xlib's default
// error handler turns into the end of the process, so the probe
// takes a 1 x 1 pbuffer of a frame-buffer configuration that matches the
// context's visual. None when the display offers no such configuration.
GLXPbuffer MakeProbePbuffer(Display* dpy, int screen, const XVisualInfo* visual) {
    int count = 0;
    GLXFBConfig* configs = glXGetFBConfigs(dpy, screen, &count);
    if (!configs)
        return None;
    GLXFBConfig chosen = nullptr;
    for (int i = 0; i < count && !chosen; ++i) {
        int visualId = 0;
        int drawableTypes = 0;
        // A configuration whose attributes cannot be read is passed over, since the two outputs
        // mean something only when both queries return Success.
        if (glXGetFBConfigAttrib(dpy, configs[i], GLX_VISUAL_ID, &visualId) != Success ||
            glXGetFBConfigAttrib(dpy, configs[i], GLX_DRAWABLE_TYPE, &drawableTypes) != Success)
            continue;
        // Sharing the visual's id keeps the drawable compatible with a context made from that
        // visual, and glXCreatePbuffer accepts only configurations with the pbuffer bit. The first
        // match ends the loop through its !chosen test.
        if (static_cast<VisualID>(visualId) == visual->visualid &&
            (drawableTypes & GLX_PBUFFER_BIT))
            chosen = configs[i];
    }
    GLXPbuffer pbuffer = None;
    if (chosen) {
        const int attribs[] = {GLX_PBUFFER_WIDTH, 1, GLX_PBUFFER_HEIGHT, 1, None};
        pbuffer = glXCreatePbuffer(dpy, chosen, attribs);
    }
    voX11Calls::XFree(configs);
    return pbuffer;
}

} // namespace

voGLEnumerate::voGLEnumerate() {
    crG3DDeviceSelector::AddDeviceEnumerator(&Enumerate);
}

void voGLEnumerate::Enumerate(std::vector<crG3DDeviceRecord>& records, crDisplayHndl display) {
    // Asked first because epoxy ends the process when a call needs a library it cannot load.
    if (epoxy_has_egl())
        IEnumEGL(records, display);

    // Compared by the exact run-time type: a helper derived from the X11 one
    // may not have an X display behind it.
    voDisplayHelper* helper = voDisplayHelper::GetInstance();
    if (helper && typeid(*helper) == typeid(voX11DisplayHelper))
        IEnumGLX(records, display);
}

// The caller's display is tried first and the default display is the fallback; a null display goes
// straight to the fallback. Context and surface start as their EGL_NO_ values, so the cleanup at
// the end releases just what was made, whichever step failed.
void voGLEnumerate::IEnumEGL(std::vector<crG3DDeviceRecord>& records, crDisplayHndl display) {
    EGLDisplay dpy = eglGetDisplay(reinterpret_cast<EGLNativeDisplayType>(display));
    // eglGetError also resets the error to EGL_SUCCESS, so it is read right after the call it
    // judges.
    const EGLint firstError = eglGetError();
    bool usable = false;
    if (display) {
        if (firstError == EGL_SUCCESS)
            usable = eglInitialize(dpy, nullptr, nullptr) && eglGetError() == EGL_SUCCESS;
        else
            usable = true; // taken as it is, without initialising
    }
    if (!usable) {
        const EGLDisplay given = dpy;
        dpy = eglGetDisplay(EGL_DEFAULT_DISPLAY);
        if (eglGetError() != EGL_SUCCESS) {
            if (display)
                eglTerminate(given);
            return;
        }
        // eglGetDisplay can return EGL_NO_DISPLAY without raising an error, so the error test
        // above does not cover this case.
        if (dpy == EGL_NO_DISPLAY)
            return;
        if (!eglInitialize(dpy, nullptr, nullptr) || eglGetError() != EGL_SUCCESS) {
            eglTerminate(dpy);
            return;
        }
    }

    EGLContext context = EGL_NO_CONTEXT;
    EGLSurface surface = EGL_NO_SURFACE;
    bool current = false;
    // EGL creates contexts for the API bound on the thread, which is OpenGL ES by default, so
    // desktop OpenGL must be bound before eglCreateContext.
    if (eglBindAPI(EGL_OPENGL_API)) {
        const EGLint configAttribs[] = {EGL_BUFFER_SIZE,
                                        24,
                                        EGL_DEPTH_SIZE,
                                        24,
                                        EGL_RENDERABLE_TYPE,
                                        EGL_OPENGL_BIT,
                                        EGL_SURFACE_TYPE,
                                        EGL_PBUFFER_BIT,
                                        EGL_NONE};
        EGLConfig config = nullptr;
        EGLint numConfigs = 0;
        // Room for one config: exactly one match is asked for.
        if (eglChooseConfig(dpy, configAttribs, &config, 1, &numConfigs) && numConfigs == 1) {
            // Only major version 3 is asked for. The driver may give a later version, and the 3.3
            // check in FillRecord decides whether the context counts.
            const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3,
                                             EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                             EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
            context = eglCreateContext(dpy, config, EGL_NO_CONTEXT, contextAttribs);
            if (context != EGL_NO_CONTEXT) {
                const EGLint surfaceAttribs[] = {EGL_WIDTH, kProbeWidth, EGL_HEIGHT, kProbeHeight,
                                                 EGL_NONE};
                surface = eglCreatePbufferSurface(dpy, config, surfaceAttribs);
                if (surface != EGL_NO_SURFACE)
                    current = eglMakeCurrent(dpy, surface, surface, context) == EGL_TRUE;
            }
        }
    }

    if (current) {
        crG3DDeviceRecord record;
        if (FillRecord(record, "EGL OpenGL API", crG3DDeviceSelector::kGLProviderEGL, display))
            records.push_back(record);
        // Released first because EGL keeps a current surface or context alive after its destroy
        // call until it is no longer current.
        eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    if (surface != EGL_NO_SURFACE)
        eglDestroySurface(dpy, surface);
    if (context != EGL_NO_CONTEXT)
        eglDestroyContext(dpy, context);
    eglTerminate(dpy);
}

void voGLEnumerate::IEnumGLX(std::vector<crG3DDeviceRecord>& records, crDisplayHndl display) {
    auto* dpy = static_cast<Display*>(display);
    bool opened = false;
    if (!dpy) {
        // A null name means the server named by the DISPLAY environment variable. A failed binding
        // and a refused connection both end as null here.
        dpy = reinterpret_cast<Display*>(voX11Calls::XOpenDisplay(nullptr).value_or(nullptr));
        if (!dpy)
            return;
        opened = true;
    }
    auto* xDisplay = reinterpret_cast<voX11::Display*>(dpy);

    // Without libGL epoxy would end the process at the first GLX call.
    if (epoxy_has_glx(dpy)) {
        const int screen = voX11Calls::XDefaultScreen(xDisplay).value_or(0);
        // GLX_RGBA and GLX_DOUBLEBUFFER are flags without a value, while each size is followed by
        // its minimum; None ends the list. A minimum of 1 makes glXChooseVisual prefer the largest
        // size available.
        int visualAttribs[] = {GLX_RGBA,
                               GLX_DOUBLEBUFFER,
                               GLX_RED_SIZE,
                               1,
                               GLX_GREEN_SIZE,
                               1,
                               GLX_BLUE_SIZE,
                               1,
                               GLX_DEPTH_SIZE,
                               1,
                               None};
        if (XVisualInfo* visual = glXChooseVisual(dpy, screen, visualAttribs)) {
            if (GLXContext context = glXCreateContext(dpy, visual, nullptr, True)) {
                const GLXPbuffer pbuffer = MakeProbePbuffer(dpy, screen, visual);
                if (pbuffer != None && glXMakeCurrent(dpy, pbuffer, context)) {
                    crG3DDeviceRecord record;
                    if (FillRecord(record, "libGL (GLX)", crG3DDeviceSelector::kGLProviderGLX,
                                   display))
                        records.push_back(record);
                    glXMakeCurrent(dpy, None, nullptr);
                }
                if (pbuffer != None)
                    glXDestroyPbuffer(dpy, pbuffer);
                glXDestroyContext(dpy, context);
            }
            voX11Calls::XFree(visual);
        }
    }
    // Closes only the connection made above; a display passed in stays open for its owner.
    if (opened)
        voX11Calls::XCloseDisplay(xDisplay);
}

bool voGLEnumerate::FillRecord(crG3DDeviceRecord& record, const ST::string& driverName,
                               uint32_t provider, crDisplayHndl display) {
    // epoxy_gl_version reads the current context: 46 for OpenGL 4.6 passes, 32 for 3.2 is turned
    // away. Testing before the first setter is what leaves the record untouched on false.
    if (epoxy_gl_version() < kMinGLVersion)
        return false;

    // voMakePipeline tests this type to choose the OpenGL pipeline; the provider tells the EGL
    // record from the GLX one.
    record.SetG3DDeviceType(crG3DDeviceSelector::kDevTypeOpenGL);
    record.SetG3DHALorHEL(provider);
    record.SetDriverName(driverName);
    record.SetDeviceDesc(GLString(GL_RENDERER));
    record.SetDriverDesc(GLString(GL_VENDOR));
    record.SetDriverVersion(GLString(GL_VERSION));

    record.SetCap(crG3DDeviceSelector::kCapsMipmap);
    record.SetCap(crG3DDeviceSelector::kCapsPerspective);
    record.SetCap(crG3DDeviceSelector::kCapsCompressTextures);
    record.SetCap(crG3DDeviceSelector::kCapsDoesSmallTextures);
    record.SetLayersAtOnce(8);

    IFillModes(record, display);

    // The OpenGL defaults: capabilities to clear, biases and fog values.
    record.SetCap(crG3DDeviceSelector::kCapsDoesSmallTextures, false);
    record.SetZBiasRating(0.f);
    record.SetLODBiasRating(0.f);
    record.SetFogApproxStarts(0.f, 0.f);
    record.SetFogEndBias(254.f / 255.f);
    record.SetFogKneeParams(crG3DDeviceRecord::kFogExp, 0.5f, 0.15f);
    record.SetFogKneeParams(crG3DDeviceRecord::kFogExp2, 0.5f, 0.15f);

    // Must follow IFillModes, because it strips the antialiasing types from the modes already in
    // the record.
    if (record.GetCap(crG3DDeviceSelector::kCapsNoAA)) {
        for (crG3DDeviceMode& mode : record.GetModes())
            mode.ClearFSAATypes();
    }
    return true;
}

void voGLEnumerate::IFillModes(crG3DDeviceRecord& record, crDisplayHndl display) {
    voDisplayHelper* helper = voDisplayHelper::GetInstance();
    if (!helper) {
        crG3DDeviceMode mode;
        mode.SetWidth(crG3DDeviceSelector::kDefaultWidth);
        mode.SetHeight(crG3DDeviceSelector::kDefaultHeight);
        mode.SetColorDepth(crG3DDeviceSelector::kDefaultDepth);
        record.GetModes().push_back(mode);
        return;
    }
    for (const voDisplayMode& displayMode : helper->GetSupportedDisplayModes(display, 32)) {
        crG3DDeviceMode mode;
        mode.SetWidth(static_cast<uint32_t>(displayMode.Width));
        mode.SetHeight(static_cast<uint32_t>(displayMode.Height));
        mode.SetColorDepth(static_cast<uint32_t>(displayMode.ColorDepth));
        record.GetModes().push_back(mode);
    }
    record.SetDefaultModeIndex(0);
}
