// The engine module's graphics functions: the pipeline's default fog, gamma
// and clear colour through the developer console, the scene rendering
// switches, the desktop and display modes, graphics options, planar
// reflections, screenshots and off-screen captures.
//
// The fog, display and screenshot functions work on the pipeline the client
// handed over (koMisc::fPipeline) and do nothing without one. Screenshot
// paths are confined to the user data directory, since scripts come from
// downloaded packs, and capture sizes are bounded before any picture is
// made.
#include "vfPython/koMisc.h"

#include "CoreLib/stFormat.h"
#include "vfCamera/voDynamicCamMap.h"
#include "vfPython/pyColor.h"
#include "vfPython/pyGlue.h"
#include "vfPython/pyKey.h"
#include "vfPython/pyStream.h"
#include "vfPython/voPythonFileMod.h"
#include "voGImage/voJPEG.h"
#include "voGImage/voMipmap.h"
#include "voMessage/voClientMsg.h"
#include "voPipeline.h"
#include "voPipeline/voCaptureRender.h"
#include "voPipeline/voFogEnvironment.h"

#include <vector>

namespace {

// ---- Default fog ----------------------------------------------------------

PyObject* IFogSetDefColor(PyObject*, PyObject* args) {
    PyObject* colorObj = nullptr;
    // The argument is checked before the pipeline is looked at, so a wrong type raises even when
    // there is no pipeline to change.
    if (!PyArg_ParseTuple(args, "O", &colorObj) || !pyColor::Check(colorObj))
        return pyGlue::TypeError("VtFogSetDefColor expects a vtColor object");
    if (voPipeline* pipe = koMisc::fPipeline) {
        const crColorRGBA& color = pyColor::ConvertFrom(colorObj)->fColor;
        // Works on a copy of the current default fog and hands it back, so the fog type, distances
        // and density set earlier survive a change of colour.
        voFogEnvironment env(pipe->GetDefaultFogEnviron());
        // The alpha of the script's colour is not used: (0.2, 0.3, 0.4, 0) is stored as (0.2, 0.3,
        // 0.4, 1).
        env.SetColor(crColorRGBA(color.r, color.g, color.b, 1.f));
        pipe->SetDefaultFogEnviron(&env);
    }
    Py_RETURN_NONE;
}

// A fog of no density switches the default fog off, its colour kept.
void ISetDefaultFog(voFogEnvironment::FogType type, float start, float end, float density) {
    // Shared by the three fog functions below. Without a pipeline it returns quietly, and the
    // script gets None as it would after a change.
    voPipeline* pipe = koMisc::fPipeline;
    if (!pipe)
        return;
    // Starts from the current default fog rather than a new one, which is what carries the colour
    // over.
    voFogEnvironment env(pipe->GetDefaultFogEnviron());
    // Negative densities land here too. Since this test comes before the type is looked at, a
    // density of 0 switches off linear and exponential fog alike.
    if (density <= 0.f) {
        env.Set(0.f, 0.f, 0.f);
        env.Clear();
    } else if (type == voFogEnvironment::kLinearFog) {
        env.Set(start, end, density);
    } else {
        // The exponential types have no start distance, so start is ignored. VtFogSetDefExp(500,
        // 1) arrives here as SetExp with kExpFog, 500 and 1.
        env.SetExp(type, end, density);
    }
    pipe->SetDefaultFogEnviron(&env);
}

PyObject* IFogSetDefLinear(PyObject*, PyObject* args) {
    float start = 0.f, end = 0.f, density = 0.f;
    if (!PyArg_ParseTuple(args, "fff", &start, &end, &density))
        return pyGlue::TypeError("VtFogSetDefLinear expects three floats");
    ISetDefaultFog(voFogEnvironment::kLinearFog, start, end, density);
    Py_RETURN_NONE;
}

PyObject* IFogSetDefExp(PyObject*, PyObject* args) {
    float end = 0.f, density = 0.f;
    if (!PyArg_ParseTuple(args, "ff", &end, &density))
        return pyGlue::TypeError("VtFogSetDefExp expects two floats");
    // The 0 for start only fills the parameter; the exponential branch does not read it.
    ISetDefaultFog(voFogEnvironment::kExpFog, 0.f, end, density);
    Py_RETURN_NONE;
}

PyObject* IFogSetDefExp2(PyObject*, PyObject* args) {
    float end = 0.f, density = 0.f;
    if (!PyArg_ParseTuple(args, "ff", &end, &density))
        return pyGlue::TypeError("VtFogSetDefExp2 expects two floats");
    ISetDefaultFog(voFogEnvironment::kExp2Fog, 0.f, end, density);
    Py_RETURN_NONE;
}

// ---- Gamma and scene rendering ----------------------------------------------

PyObject* ISetGamma2(PyObject*, PyObject* args) {
    float gamma = 0.f;
    if (!PyArg_ParseTuple(args, "f", &gamma))
        return pyGlue::TypeError("VtSetGamma2 expects a float");
    // Travels as console text, so a gamma of 1.5 is sent as "Graphics.Renderer.Gamma2 1.5". Unlike
    // the fog functions, this does not look at fPipeline, and the value is not checked here.
    koMisc::SendConsoleCmd(ST::format("Graphics.Renderer.Gamma2 {}", gamma));
    Py_RETURN_NONE;
}

// Sends the opposite command to IEnableRenderScene. Neither keeps state here, so a script that
// disables the scene has to see to enabling it again.
PyObject* IDisableRenderScene(PyObject*, PyObject*) {
    koMisc::SendToClient(new voClientMsg(voClientMsg::kDisableRenderScene));
    Py_RETURN_NONE;
}

PyObject* IEnableRenderScene(PyObject*, PyObject*) {
    koMisc::SendToClient(new voClientMsg(voClientMsg::kEnableRenderScene));
    Py_RETURN_NONE;
}

// ---- Desktop and display modes --------------------------------------------

PyObject* IGetDesktopWidth(PyObject*, PyObject*) {
    // A width of 0 means there is no pipeline yet, so scripts should not divide by it or use it
    // for layout. The height and colour depth follow the same rule.
    return PyLong_FromLong(koMisc::fPipeline ? koMisc::fPipeline->GetDesktopWidth() : 0);
}

PyObject* IGetDesktopHeight(PyObject*, PyObject*) {
    return PyLong_FromLong(koMisc::fPipeline ? koMisc::fPipeline->GetDesktopHeight() : 0);
}

PyObject* IGetDesktopColorDepth(PyObject*, PyObject*) {
    return PyLong_FromLong(koMisc::fPipeline ? koMisc::fPipeline->GetDesktopColorDepth() : 0);
}

// Each entry is a (width, height) pair. Without a pipeline the script gets an empty list rather
// than None, so it can loop over the result without a test.
PyObject* IGetSupportedDisplayModes(PyObject*, PyObject*) {
    std::vector<voDisplayMode> modes;
    if (koMisc::fPipeline)
        koMisc::fPipeline->GetSupportedDisplayModes(&modes, 32);
    // The holder owns the list until Release, so an error part-way through the loop frees the list
    // and its pairs instead of leaking them.
    pyObjectRef list(PyList_New(0));
    if (!list)
        return nullptr;
    for (const voDisplayMode& mode : modes) {
        pyObjectRef pair(Py_BuildValue("(ii)", mode.Width, mode.Height));
        // PyList_Append takes a reference of its own, so the one held by pair can be dropped at
        // the end of each pass. On failure, the null return passes on the error Python has already
        // set.
        if (!pair || PyList_Append(list.Get(), pair.Get()) < 0)
            return nullptr;
    }
    return list.Release();
}

// Reports the static defaults, not the settings in force, and therefore needs no pipeline.
PyObject* IGetDefaultDisplayParams(PyObject*, PyObject*) {
    const voPipeline::PipelineParams& p = voPipeline::fDefaultPipeParams;
    // Scripts read the ten numbers by position, so their order is a contract: a new value belongs
    // at the end, and the format string must keep one letter for each argument. Windowed is given
    // as 0 or 1.
    return Py_BuildValue("(iiiiiiiiii)", p.Width, p.Height, p.Windowed ? 1 : 0, p.ColorDepth,
                         p.AntiAliasingAmount, p.AnisotropicLevel, p.TextureQuality, p.VideoQuality,
                         p.Shadows, p.PlanarReflections);
}

// ---- Graphics options -------------------------------------------------------

PyObject* ISetGraphicsOptions(PyObject*, PyObject* args) {
    int width = 0, height = 0, colorDepth = 0, windowed = 0, numAASamples = 0, numAnisoSamples = 0,
        vSync = 0;
    // All seven ints are required, vSync included; there are no defaults. The sizes and sample
    // counts are passed on without a range check here.
    if (!PyArg_ParseTuple(args, "iiiiiii", &width, &height, &colorDepth, &windowed, &numAASamples,
                          &numAnisoSamples, &vSync))
        return pyGlue::TypeError(
            "VtSetGraphicsOptions expects a ints for width, height, colordepth, "
            "windowed, numAAsamples, numAnisoSamples");
    auto* msg = new voClientMsg(voClientMsg::kResetGraphicsDevice);
    // A reference into the message, not a copy: the assignments below fill the message itself.
    // They all have to come before SendToClient, after which the message is no longer this
    // function's to touch.
    voClientMsg::GraphicsSettings& settings = msg->GetGraphicsSettings();
    settings.fWidth = width;
    settings.fHeight = height;
    settings.fColorDepth = colorDepth;
    settings.fWindowed = windowed != 0;
    settings.fNumAASamples = numAASamples;
    settings.fMaxAnisoSamples = numAnisoSamples;
    settings.fVSync = vSync != 0;
    koMisc::SendToClient(msg);
    Py_RETURN_NONE;
}

PyObject* ISetClearColor(PyObject*, PyObject* args) {
    float red = 0.f, green = 0.f, blue = 0.f;
    if (!PyArg_ParseTuple(args, "fff", &red, &green, &blue))
        return pyGlue::TypeError("VtSetClearColor expects three floats");
    // The {f} form writes fixed-point numbers, so a tiny component does not reach the console in
    // exponent notation. Like the gamma, this goes out as text without a look at fPipeline.
    koMisc::SendConsoleCmd(
        ST::format("Graphics.Renderer.SetClearColor {f} {f} {f}", red, green, blue));
    Py_RETURN_NONE;
}

PyObject* IEnablePlanarReflections(PyObject*, PyObject* args) {
    unsigned char on = 0;
    if (!PyArg_ParseTuple(args, "b", &on))
        return pyGlue::TypeError("VtEnablePlanarReflections expects a boolean");
    // Sets the switch without asking whether the device can do it; a script can find that out
    // through ISupportsPlanarReflections.
    voDynamicCamMap::SetReflectionsEnabled(on != 0);
    Py_RETURN_NONE;
}

PyObject* ISupportsPlanarReflections(PyObject*, PyObject*) {
    // Tells what the device is capable of, not whether reflections are switched on at the moment.
    return PyBool_FromLong(voDynamicCamMap::ReflectionsCapable() ? 1 : 0);
}

// ---- Screenshots and captures ----------------------------------------------

// A picture side a script may ask for; the pixel count is bounded as the
// image readers bound it.
bool IAcceptableSize(long width, long height) {
    // The signs are tested before the casts, and the order matters: a width of -1 cast to uint64_t
    // would become 18446744073709551615. Zero is refused as well, since a picture needs at least
    // one pixel each way.
    return width > 0 && height > 0 &&
           voMipmap::IsSizeAcceptable(static_cast<uint64_t>(width), static_cast<uint64_t>(height));
}

// Only wrong argument types raise. A missing pipeline, a refused size, a refused path and a failed
// write all return None, so a script cannot learn from the result whether a file was made.
PyObject* ISaveScreenShot(PyObject*, PyObject* args) {
    voFileName fileName;
    int width = 640, height = 480, quality = 75;
    if (!PyArg_ParseTuple(args, "O&|iii", PyUnicode_PlFileNameDecoder, &fileName, &width, &height,
                          &quality))
        return pyGlue::TypeError("VtSaveScreenShot expects a string, and three optional integers");
    voPipeline* pipe = koMisc::fPipeline;
    // Filled in by IResolveScriptPath. The write below must use this name and not fileName, which
    // is still whatever the script passed.
    voFileName target;
    if (!pipe || !IAcceptableSize(width, height) ||
        !pyStream::IResolveScriptPath(fileName, &target))
        Py_RETURN_NONE;

    // The picture has the asked size from the start: a device that captures
    // nothing leaves it cleared, which is what the screen showed it.
    crRef<voMipmap> picture(new voMipmap(static_cast<uint32_t>(width),
                                         static_cast<uint32_t>(height), voMipmap::kARGB32Config, 1),
                            crStealRef);
    // Fills the picture made just above, so the size passed here has to be the same as the one it
    // was created with.
    pipe->CaptureScreen(picture.Get(), false, static_cast<uint16_t>(width),
                        static_cast<uint16_t>(height));
    // A quality out of range falls back to 75 and is not moved to the nearest limit: 0 and 150
    // both give 75. This has to happen before the narrowing to eight bits below, which would turn
    // 300 into 44.
    if (quality < 1 || quality > 100)
        quality = 75;
    // The writer is shared by the whole process and nothing here puts its old quality back. That
    // is why the quality is set again before each write.
    voJPEG& jpeg = voJPEG::Instance();
    jpeg.SetWriteQuality(static_cast<uint8_t>(quality));
    // Cleared first, so that an error text found after the write belongs to this picture and not
    // to an earlier one.
    voJPEG::ResetLastError();
    // A failed write keeps its text in the writer and replaces no file.
    jpeg.WriteToFile(target, picture.Get());
    Py_RETURN_NONE;
}

// Sides are read as signed 16-bit numbers with a range check, so 32767 is the largest that parses,
// and 40000 raises the error below.
PyObject* IStartScreenCapture(PyObject*, PyObject* args) {
    PyObject* keyObj = nullptr;
    short width = 800, height = 600;
    if (!PyArg_ParseTuple(args, "O|hh", &keyObj, &width, &height) || !pyKey::Check(keyObj))
        return pyGlue::TypeError(
            "VtStartScreenCapture expects a vtKey, and two optional unsigned 16-bit ints");
    // A size that is not acceptable starts no capture and raises nothing. The key given by the
    // script goes along with the request, and the function returns without handing back a picture.
    if (IAcceptableSize(width, height))
        voCaptureRender::Capture(pyKey::ConvertFrom(keyObj)->getKey(), static_cast<uint16_t>(width),
                                 static_cast<uint16_t>(height));
    Py_RETURN_NONE;
}

// Each row ties a script name to its function and calling convention. Python stops at the null
// row, so anything placed after it would not be registered.
PyMethodDef sGraphicsMethods[] = {
    {"VtFogSetDefColor", IFogSetDefColor, METH_VARARGS, "Params: color\nSets default fog color"},
    {"VtFogSetDefLinear", IFogSetDefLinear, METH_VARARGS,
     "Params: start,end,density\nSet linear fog values"},
    {"VtFogSetDefExp", IFogSetDefExp, METH_VARARGS, "Params: end,density\nSet exp fog values"},
    {"VtFogSetDefExp2", IFogSetDefExp2, METH_VARARGS, "Params: end,density\nSet exp2 fog values"},
    {"VtSetGamma2", ISetGamma2, METH_VARARGS, "Params: gamma\nSet the gamma with gamma2 rules"},
    {"VtDisableRenderScene", IDisableRenderScene, METH_NOARGS, "UNKNOWN"},
    {"VtEnableRenderScene", IEnableRenderScene, METH_NOARGS, "UNKNOWN"},
    {"VtGetDesktopWidth", IGetDesktopWidth, METH_NOARGS, "Returns desktop width"},
    {"VtGetDesktopHeight", IGetDesktopHeight, METH_NOARGS, "Returns desktop height"},
    {"VtGetDesktopColorDepth", IGetDesktopColorDepth, METH_NOARGS, "Returns desktop ColorDepth"},
    {"VtGetSupportedDisplayModes", IGetSupportedDisplayModes, METH_NOARGS,
     "Returns a list of supported resolutions"},
    {"VtGetDefaultDisplayParams", IGetDefaultDisplayParams, METH_NOARGS,
     "Returns the default resolution and display settings"},
    {"VtSetGraphicsOptions", ISetGraphicsOptions, METH_VARARGS,
     "Params: width, height, colordepth, windowed, numAAsamples, numAnisoSamples, VSync\nSet the "
     "graphics options"},
    {"VtSetClearColor", ISetClearColor, METH_VARARGS,
     "Params: red,green,blue\nSet the clear color"},
    {"VtEnablePlanarReflections", IEnablePlanarReflections, METH_VARARGS,
     "Params: on\nEnables/disables planar reflections"},
    {"VtSupportsPlanarReflections", ISupportsPlanarReflections, METH_NOARGS,
     "Type: () -> bool\nReturns if planar reflections are supported"},
    {"VtSaveScreenShot", ISaveScreenShot, METH_VARARGS,
     "Params: fileName,width=640,height=480,quality=75\nTakes a screenshot with the specified "
     "filename, size, and quality"},
    {"VtStartScreenCapture", IStartScreenCapture, METH_VARARGS,
     "Params: selfKey,width=800,height=600\nStarts a capture of the screen"},
    {nullptr, nullptr, 0, nullptr},
};

} // namespace

// Gives out the static table, which stays valid for the whole run.
const PyMethodDef* koMisc::GraphicsFunctions() {
    return sGraphicsMethods;
}

// Meant for a pipeline that is going away. The pointer is cleared only if it is still that one:
// with fPipeline already set to B, forgetting A leaves B in place. Once it is null, the fog,
// desktop and screenshot functions take their paths for a missing pipeline instead of using a dead
// pointer.
void koMisc::ForgetPipeline(const voPipeline* pipeline) {
    if (fPipeline == pipeline)
        fPipeline = nullptr;
    // Passed on whether or not the pointer matched, since the comparison above speaks only for
    // fPipeline.
    voPythonFileMod::ForgetPipeline(pipeline);
}
