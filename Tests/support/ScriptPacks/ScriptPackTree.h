// The script tree that the script tests and the pack fuzz seeds give to the
// built packer: "system" with Debian's own encodings package (the packer's
// interpreter cannot start without it), "vosmar" with the glue and a helper
// module, a script-modifier script, import modules, a package with a
// sub-package, a plain module beside a package of the same name, and group
// folders that get packs of their own (two of them holding one module
// name, for the duplicate rule).
//
// Header only, so the seed writer of the fuzz build (which has no test
// library) shares it.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace test {

// The standard library folder of the interpreter the engine links.
inline const char* kDebianPythonLib = "/usr/lib/python3.11";

// The tests' own glue, which the packer appends to every script: a script
// that defines kBlockID is a script-modifier script. Its instance is the
// script's class named like the script file; the parameters it is handed are
// kept in glue_params; kNamedAttributes maps a string parameter's id to what
// it names (1 activators, 2 responders); glue_delInst notes its call in
// xRecord.events.
inline const char* kScriptGlue = "glue_inst = None\n"
                                 "glue_params = []\n"
                                 "def glue_getBlockID():\n"
                                 "    return globals().get('kBlockID')\n"
                                 "def glue_getInst():\n"
                                 "    global glue_inst\n"
                                 "    cls = globals().get(glue_name)\n"
                                 "    if glue_inst is None and cls is not None:\n"
                                 "        glue_inst = cls()\n"
                                 "    return glue_inst\n"
                                 "def glue_setParam(id, value):\n"
                                 "    glue_params.append((id, value))\n"
                                 "def glue_isNamedAttribute(id):\n"
                                 "    return globals().get('kNamedAttributes', {}).get(id, 0)\n"
                                 "def glue_delInst():\n"
                                 "    global glue_inst\n"
                                 "    import xRecord\n"
                                 "    xRecord.events.append(('glue_delInst', glue_name))\n"
                                 "    glue_inst = None\n";

// The script-modifier scripts of the script page tests. xRecorder notes
// every event it gets in xRecord.events (and raises in OnUpdate while
// xRecord.failUpdate is set; Load notes the state variable "fixed" when the
// script has a state); xSwitch disables the key named by the
// parameter whose id its notification carries; xNoInst offers no instance;
// xFaulty's glue_isNamedAttribute raises.
inline const char* kRecorderScript =
    "import xRecord\n"
    "kBlockID = 1\n"
    "kNamedAttributes = {5: 1, 6: 2}\n"
    "class xRecorder:\n"
    "    def OnInit(self):\n"
    "        xRecord.events.append(('OnInit', glue_name, self.isInitialStateLoaded))\n"
    "    def OnFirstUpdate(self):\n"
    "        xRecord.events.append(('OnFirstUpdate',))\n"
    "    def OnUpdate(self, secs, delta):\n"
    "        xRecord.events.append(('OnUpdate', secs, delta))\n"
    "        if xRecord.failUpdate:\n"
    "            raise ValueError('update failed')\n"
    "    def OnServerInitComplete(self):\n"
    "        xRecord.events.append(('OnServerInitComplete', self.isInitialStateLoaded))\n"
    "    def OnNotify(self, state, id, events):\n"
    "        xRecord.events.append(('OnNotify', state, id, events))\n"
    "    def Load(self):\n"
    "        xRecord.events.append(('Load', self.SDL['fixed'] if hasattr(self, 'SDL') else "
    "None))\n";
inline const char* kSwitchScript = "kBlockID = 2\n"
                                   "kNamedAttributes = {1: 1}\n"
                                   "class xSwitch:\n"
                                   "    def OnNotify(self, state, id, events):\n"
                                   "        print('xSwitch notified by', id)\n"
                                   "        for pid, value in glue_params:\n"
                                   "            if pid == id:\n"
                                   "                value.disable()\n";

// A script that takes its own module out of sys.modules when it starts,
// keeping no reference of its own: only the modifier holds the module then.
// Parameter 5 names activators.
inline const char* kSelfDeleteScript = "import sys\n"
                                       "kBlockID = 13\n"
                                       "kNamedAttributes = {5: 1}\n"
                                       "class xSelfDelete:\n"
                                       "    def OnInit(self):\n"
                                       "        del sys.modules[__name__]\n";

// A script whose OnVaultEvent, told of a changed node, runs "__main__".pageOut
// (which a test binds) and then waits for the server in a blocking call: the
// engine's queued messages run during that wait.
inline const char* kVaultPumpScript = "import xRecord\n"
                                      "kBlockID = 14\n"
                                      "class xVaultPump:\n"
                                      "    def OnVaultEvent(self, type, args):\n"
                                      "        import Vosmar, __main__\n"
                                      "        xRecord.events.append(('pump', type))\n"
                                      "        if type == 2:\n"
                                      "            __main__.pageOut()\n"
                                      "            Vosmar.vtVaultTextNoteNode().forceSave()\n";

// A script that may end its own modifier while it runs. Each event it hears
// (and the glue's questions to it) is noted in xRecord.events and then does
// what the test put in "__main__": an event named in goAwayIn calls goAway
// (which the test binds), notes ('back',) once that returned and, with
// goAwayRaises, raises then; one named in exitIn raises SystemExit. With
// exitAtLoad the script's own code raises SystemExit. Parameter 5 names
// activators; from OnInit on, glue_setParam is the script's own, noting its
// calls.
inline const char* kGoAwayScript =
    "import xRecord\n"
    "kBlockID = 15\n"
    "def _ask(name):\n"
    "    import __main__\n"
    "    xRecord.events.append((name,))\n"
    "    if name in getattr(__main__, 'exitIn', ()):\n"
    "        raise SystemExit(3)\n"
    "    if name in getattr(__main__, 'goAwayIn', ()):\n"
    "        __main__.goAway()\n"
    "        xRecord.events.append(('back',))\n"
    "        if getattr(__main__, 'goAwayRaises', False):\n"
    "            raise RuntimeError('gone in ' + name)\n"
    "if getattr(__import__('__main__'), 'exitAtLoad', False):\n"
    "    raise SystemExit(4)\n"
    "class _Names:\n"
    "    def get(self, id, default):\n"
    "        _ask('glue_isNamedAttribute')\n"
    "        return {5: 1}.get(id, default)\n"
    "kNamedAttributes = _Names()\n"
    "class xGoAway:\n"
    "    def OnInit(self):\n"
    "        _ask('OnInit')\n"
    "        globals()['glue_setParam'] = lambda id, value: _ask('glue_setParam')\n"
    "    def OnFirstUpdate(self):\n"
    "        _ask('OnFirstUpdate')\n"
    "    def OnUpdate(self, secs, delta):\n"
    "        _ask('OnUpdate')\n"
    "    def OnNotify(self, state, id, events):\n"
    "        _ask('OnNotify')\n"
    "    def OnDefaultKeyCaught(self, *args):\n"
    "        _ask('OnDefaultKeyCaught')\n"
    "    def OnVaultEvent(self, type, args):\n"
    "        _ask('OnVaultEvent')\n"
    "    def OnControlKeyEvent(self, code, down):\n"
    "        _ask('OnControlKeyEvent')\n"
    "    def Load(self):\n"
    "        _ask('Load')\n";

// A script that notes on which thread its notifications arrive.
// (The packer's interpreter has no standard library to import it from.)
inline const char* kThreadedScript = "import xRecord\n"
                                     "kBlockID = 16\n"
                                     "class xThreaded:\n"
                                     "    def OnNotify(self, state, id, events):\n"
                                     "        import threading\n"
                                     "        xRecord.events.append(\n"
                                     "            ('OnNotify', threading.current_thread().name))\n";

// A script whose named-attribute question raises.
inline const char* kFaultyScript = "kBlockID = 4\n"
                                   "class _Names:\n"
                                   "    def get(self, id, default):\n"
                                   "        raise KeyError('no names')\n"
                                   "kNamedAttributes = _Names()\n"
                                   "class xFaulty:\n"
                                   "    pass\n";

// The world-tuning script: its parameters name a wave set (1), a grass
// shader modifier (2), a circular (3) and a straight (4) current and two
// buoys (5, 6); it makes the script objects over them when it starts and
// leaves itself in xRecord.tuning, and its helpers call every getter of an
// object or every wave set setter on one. The engine module exists only in
// the client, not where the script is packed, so it is imported in the
// functions.
inline const char* kTuningScript =
    "import xRecord\n"
    "kBlockID = 8\n"
    "kWaveValues = {'WindDir': 'vtVector3', 'WaterOffset': 'vtVector3',\n"
    "               'DepthFalloff': 'vtVector3', 'MaxAtten': 'vtVector3',\n"
    "               'MinAtten': 'vtVector3', 'WaterTint': 'vtColor',\n"
    "               'SpecularTint': 'vtColor', 'EnvCenter': 'vtPoint3'}\n"
    "kTakesWave = ('getWaveDistortion', 'getWaveDirection', 'getWaveSpeed')\n"
    "def Readings(obj):\n"
    "    return {n: getattr(obj, n)() for n in dir(obj)\n"
    "            if n.startswith('get') and n not in kTakesWave}\n"
    "def SetEveryWaveValue(water, secs=0.0):\n"
    "    import Vosmar\n"
    "    results = set()\n"
    "    for name in dir(water):\n"
    "        if name.startswith('set'):\n"
    "            kind = kWaveValues.get(name[3:])\n"
    "            value = getattr(Vosmar, kind)(1.0, 2.0, 3.0) if kind else 7.0\n"
    "            results.add(getattr(water, name)(value, secs))\n"
    "    return results\n"
    "class xWorldTuning:\n"
    "    def OnInit(self):\n"
    "        from Vosmar import vtWaveSet, vtGrassShader, vtSwimCurrentInterface, "
    "vtTevCoordinates\n"
    "        keys = dict(glue_params)\n"
    "        self.water = vtWaveSet(keys[1])\n"
    "        self.grass = vtGrassShader(keys[2])\n"
    "        self.whirl = vtSwimCurrentInterface(keys[3])\n"
    "        self.stream = vtSwimCurrentInterface(keys[4])\n"
    "        self.buoy = keys[5]\n"
    "        self.lateBuoy = keys[6]\n"
    "        self.coords = vtTevCoordinates()\n"
    "        xRecord.tuning = self\n";
// The vault script of the vault node tests: each method is one case, run
// from the script modifier's instance. Reporter notes every operation
// report in xRecord.events (and raises in the report named by raiseIn);
// check evaluates an expression with the names of the engine modules and
// those the test bound in "__main__". The
// engine modules are imported at run time: the packer has none.
inline const char* kVaultScript =
    "import xRecord\n"
    "kBlockID = 8\n"
    "def Names():\n"
    "    import Vosmar, VosmarVaultConstants\n"
    "    names = dict(vars(Vosmar))\n"
    "    names.update(vars(VosmarVaultConstants))\n"
    "    return names\n"
    "def Ids(args):\n"
    "    ref = args[1]\n"
    "    return (args[0].getID(), None if ref is None else (ref.getParentID(), ref.getChildID()))\n"
    "class Reporter:\n"
    "    def __init__(self, raiseIn=None):\n"
    "        self.raiseIn = raiseIn\n"
    "        self.args = None\n"
    "    def vaultOperationStarted(self, context):\n"
    "        xRecord.events.append(('started', context))\n"
    "        if self.raiseIn == 'started':\n"
    "            raise ValueError('started failed')\n"
    "    def vaultOperationComplete(self, context, args, result):\n"
    "        self.args = args\n"
    "        xRecord.events.append(('complete', context) + Ids(args) + (result,))\n"
    "        if self.raiseIn == 'complete':\n"
    "            raise ValueError('complete failed')\n"
    "class xVaultCases:\n"
    "    def check(self, expression):\n"
    "        try:\n"
    "            names = Names()\n"
    "            names.update(vars(__import__('__main__')), V=self, Reporter=Reporter)\n"
    "            return repr(eval(expression, names))\n"
    "        except Exception as error:\n"
    "            return '%s: %s' % (type(error).__name__, error)\n"
    "    def addFolder(self, parent, context=0, raiseIn=None):\n"
    "        self.reporter = Reporter(raiseIn)\n"
    "        self.folder = Names()['vtVaultFolderNode']()\n"
    "        self.folder.setFolderName('Letters')\n"
    "        self.ref = parent.addNode(self.folder, self.reporter, context)\n"
    "        xRecord.events.append(('returned',))\n"
    "        return self.ref\n"
    "    def link(self, parent, nodeId, context=0):\n"
    "        self.reporter = Reporter()\n"
    "        return parent.linkToNode(nodeId, self.reporter, context)\n"
    "    def remove(self, parent, child):\n"
    "        self.reporter = Reporter()\n"
    "        return parent.removeNode(child, self.reporter)\n"
    "    def save(self, node):\n"
    "        self.reporter = Reporter()\n"
    "        return node.save(self.reporter, 3)\n"
    "    def send(self, node, player):\n"
    "        self.reporter = Reporter()\n"
    "        return node.sendTo(player, self.reporter, 4)\n"
    "    def rename(self, folder, name):\n"
    "        folder.setFolderName(name)\n"
    "        folder.forceSave()\n"
    "    def retype(self, node):\n"
    "        node.setType(Names()['VtVaultNodeTypes'].kAgeInfoListNode)\n"
    "        node.setCreatorNodeID(77)\n"
    "        node.setID(node.getID())\n"
    "        return (node.getType(), node.getCreatorNodeID())\n"
    "    def childRef(self, parent, childId):\n"
    "        return parent.getNode(childId)\n"
    "    def saver(self, ref):\n"
    "        saver = ref.getSaver()\n"
    "        return None if saver is None else (type(saver).__name__, saver.playerGetID())\n"
    "    def addMember(self, players, playerId):\n"
    "        players.addPlayer(playerId)\n"
    "        return players.hasPlayer(playerId)\n"
    "    def goOnline(self, info):\n"
    "        info.playerSetOnline(2)\n"
    "        return info.playerIsOnline()\n";
// The script of the media tests: a script-modifier script whose module holds
// the helpers the tests call. Param gives the key parameter of an id, Self
// the script's own key; Bytes and Point turn colours and points into tuples
// (colour bytes rounded back to 0-255); kept holds what a test wants to keep
// between calls, and the tests empty it.
inline const char* kMediaScript =
    "try:\n"
    "    from Vosmar import *\n"
    "    from VosmarConstants import *\n"
    "except ImportError:\n"
    "    pass  # the packer compiles the script without the engine's modules\n"
    "kBlockID = 8\n"
    "kept = {}\n"
    "class xMedia:\n"
    "    pass\n"
    "def Param(id):\n"
    "    return dict(glue_params).get(id)\n"
    "def Self():\n"
    "    return glue_inst.key\n"
    "def Bytes(c):\n"
    "    if c is None:\n"
    "        return None\n"
    "    return tuple(round(v * 255) for v in (c.getRed(), c.getGreen(), c.getBlue(), "
    "c.getAlpha()))\n"
    "def Point(p):\n"
    "    return None if p is None else tuple(round(v, 5) + 0.0 for v in (p.getX(), p.getY(), "
    "p.getZ()))\n"
    "def Image(name):\n"
    "    found = VtFindImage(name)\n"
    "    return found[0] if found else None\n"
    "def Pixel(image, x, y):\n"
    "    return Bytes(image.getPixelColor(x, y))\n"
    "def LocOfPixel(image, x, y):\n"
    "    return Point(image.getColorLoc(image.getPixelColor(x, y)))\n"
    "def Size(image):\n"
    "    return (image.getWidth(), image.getHeight())\n"
    "def Map(*keys):\n"
    "    m = vtDynamicMap()\n"
    "    for key in keys:\n"
    "        m.addKey(key)\n"
    "    return m\n";
// The script-modifier script of the global-function tests: it takes
// control-key events, timer callbacks and alarms (noting each in
// xRecord.events) and makes the calls of each test case itself. The engine
// module is imported at the call: the packer imports the script without it.
inline const char* kUtilityScript =
    "import xRecord\n"
    "kBlockID = 10\n"
    "def _V():\n"
    "    import Vosmar\n"
    "    return Vosmar\n"
    "class xUtility:\n"
    "    def OnControlKeyEvent(self, controlKey, activateFlag):\n"
    "        xRecord.events.append(('OnControlKeyEvent', controlKey, activateFlag))\n"
    "    def OnTimer(self, id):\n"
    "        xRecord.events.append(('OnTimer', id))\n"
    "    def onAlarm(self, context):\n"
    "        xRecord.events.append(('onAlarm', context))\n"
    "    def console(self, command, net=None):\n"
    "        if net is None:\n"
    "            _V().VtConsole(command)\n"
    "        else:\n"
    "            _V().VtConsoleNet(command, net)\n"
    "    def consoleSettings(self):\n"
    "        _V().VtSetClearColor(1, 0.5, 0)\n"
    "        _V().VtSetGamma2(1.5)\n"
    "    def timer(self, key, secs, id):\n"
    "        _V().VtAtTimeCallback(key, secs, id)\n"
    "    def clearTimers(self, key):\n"
    "        _V().VtClearTimerCallbacks(key)\n"
    "    def controlKeys(self, key, on):\n"
    "        V = _V()\n"
    "        (V.VtEnableControlKeyEvents if on else V.VtDisableControlKeyEvents)(key)\n"
    "    def controlEvents(self, on, key):\n"
    "        _V().VtGetControlEvents(on, key)\n"
    "    def debugPrint(self, *msgs, **keywords):\n"
    "        _V().VtDebugPrint(*msgs, **keywords)\n"
    "    def alarm(self, secs, context, target=None):\n"
    "        _V().VtSetAlarm(secs, self if target is None else target, context)\n"
    "    def localized(self, name, *arguments):\n"
    "        return _V().VtGetLocalizedString(name, *arguments)\n"
    "    def keyName(self, code, flags):\n"
    "        return _V().vtKeyMap().convertVKeyToChar(code, flags)\n"
    "    def controlCode(self, name):\n"
    "        return _V().vtKeyMap().convertCharToControlCode(name)\n"
    "    def bindKey(self, key1, key2, action):\n"
    "        keys = _V().vtKeyMap()\n"
    "        keys.bindKey(key1, key2, action)\n"
    "        code = keys.convertCharToControlCode(action)\n"
    "        return (keys.getBindingKey1(code), keys.getBindingFlags1(code),\n"
    "                keys.getBindingKey2(code), keys.getBindingFlags2(code))\n"
    "    def linearFog(self, start, end, density):\n"
    "        _V().VtFogSetDefLinear(start, end, density)\n"
    "    def displayParams(self):\n"
    "        return _V().VtGetDefaultDisplayParams()\n"
    "    def screenshot(self, name, *size):\n"
    "        _V().VtSaveScreenShot(name, *size)\n"
    "    def makeDir(self, path):\n"
    "        return _V().VtCreateDir(path)\n"
    "    def exists(self, path):\n"
    "        return _V().VtFileExists(path)\n";

// The scene-object script of the scene object tests: its instance is left in
// xRecord.scene; Empties reads every getter of a handle, Commands calls
// every command method of a handle and of its parts (the results as a set).
// The engine module is imported at run time: the packer has none.
inline const char* kSceneScript =
    "import xRecord\n"
    "kBlockID = 9\n"
    "def Triple(v):\n"
    "    return (round(v.getX(), 4), round(v.getY(), 4), round(v.getZ(), 4))\n"
    "def Rows(m):\n"
    "    return tuple(tuple(round(x, 4) for x in row) for row in m.getData())\n"
    "def Empties(so):\n"
    "    import Vosmar\n"
    "    return (so.getKey(), so.getName(), Triple(so.position()), Triple(so.view()),\n"
    "            Triple(so.up()), Triple(so.right()),\n"
    "            Rows(so.getLocalToWorld()) == Rows(Vosmar.vtMatrix44()), so.isAvatar(),\n"
    "            so.isHuman(), so.isLocallyOwned(), so.getResponderState(),\n"
    "            so.getSoundIndex('Door'), so.getResponders(), so.getPythonMods(),\n"
    "            Triple(so.avatarVelocity()))\n"
    "def Commands(so, avKey):\n"
    "    import Vosmar\n"
    "    return {so.animate(), so.rewindAnimNamed('Open'), so.playAnimNamed('Open'),\n"
    "            so.stopAnimNamed('Open'), so.runAttachedResponder(1),\n"
    "            so.fastForwardAttachedResponder(1), so.pushCamera(avKey),\n"
    "            so.pushCameraCut(avKey), so.popCamera(avKey), so.pushCutsceneCamera(1, avKey),\n"
    "            so.popCutsceneCamera(avKey), so.setSoundFilename(0, 'door.ogg', 0),\n"
    "            so.volumeSensorIgnoreExtraEnters(0), so.volumeSensorNoArbitration(),\n"
    "            so.setTransform(Vosmar.vtMatrix44(), Vosmar.vtMatrix44()),\n"
    "            so.draw.enable(), so.draw.disable(), so.physics.enable(), so.physics.disable(),\n"
    "            so.physics.warp(Vosmar.vtPoint3(1, 2, 3)),\n"
    "            so.physics.move(Vosmar.vtVector3(1, 0, 0), 2.0),\n"
    "            so.physics.rotate(1.0, Vosmar.vtVector3(0, 0, 1)),\n"
    "            so.physics.impulse(Vosmar.vtVector3(1, 0, 0)), so.physics.damp(0.5)}\n"
    "class xSceneCases:\n"
    "    def OnInit(self):\n"
    "        xRecord.scene = self\n"
    "    def handle(self, id):\n"
    "        import Vosmar\n"
    "        return Vosmar.vtSceneobject(dict(glue_params)[id], self.key)\n";

// The script of the camera, audio and light tests: its instance is left in
// xRecord.view; Rebuild gives a stack rebuild's NameError as text, Stack the
// names of the stack's entries from -1 to its size plus one, Fade calls a
// fade function, Errors the TypeError text of each (callable, arguments)
// call (None when it raised none). The engine module is imported at run
// time: the packer has none.
inline const char* kViewScript =
    "import xRecord\n"
    "kBlockID = 11\n"
    "def Rebuild(name):\n"
    "    import Vosmar\n"
    "    try:\n"
    "        return Vosmar.VtRebuildCameraStack(name, 'ScriptAge')\n"
    "    except NameError as error:\n"
    "        return 'NameError: %s' % error\n"
    "def Stack():\n"
    "    import Vosmar\n"
    "    n = Vosmar.VtGetNumCameras()\n"
    "    return [Vosmar.VtGetCameraNumber(i) for i in range(-1, n + 2)]\n"
    "def Fade(out, *args):\n"
    "    import Vosmar\n"
    "    (Vosmar.VtFadeOut if out else Vosmar.VtFadeIn)(*args)\n"
    "def Errors(calls):\n"
    "    out = []\n"
    "    for call, args in calls:\n"
    "        try:\n"
    "            call(*args)\n"
    "            out.append(None)\n"
    "        except TypeError as error:\n"
    "            out.append(str(error))\n"
    "    return out\n"
    "class xViewCases:\n"
    "    def OnInit(self):\n"
    "        xRecord.view = self\n"
    "    def param(self, id):\n"
    "        return dict(glue_params).get(id)\n";

// The script of the engine-event tests: it defines every event method that
// an engine message, the default key catcher or a vault callback calls, and
// notes each call in xRecord.events with its arguments made plain (Plain:
// script objects as their class name and what tells them apart).
// The census of the engine modules: census() walks them through the
// interpreter and gives a line for every name missing, surplus or out of
// order, for every class with another base, every function called in another
// way, and every enum class with other members.
inline const char* kCensusScript =
    R"PY(# The census of the engine modules: what scripts find in them, in the order
# the engine adds it, with the class tree, the calling kinds of the global
# functions and the values of the enum classes. census() gives one line for
# every difference (empty when all is as the engine promises). The engine
# modules are imported at run time: the packer has none.
VOSMAR_CLASSES = (
    'vtKey', 'vtSceneobject', 'vtAgeInfoStruct', 'vtAgeInfoStructRef', 'vtAgeLinkStruct',
    'vtAgeLinkStructRef', 'vtSpawnPointInfo', 'vtSpawnPointInfoRef', 'vtColor',
    'vtMatrix44', 'vtPoint3', 'vtVector3', 'vtAnimation', 'vtAvatar', 'vtCamera', 'vtDraw',
    'vtInputInterface', 'vtParticle', 'vtPhysics', 'vtAudioControl', 'vtCluster',
    'vtTevCoordinates', 'vtDynamicMap', 'vtImage', 'vtImageLibMod', 'vtBook', 'vtKeyMap',
    'vtLayer', 'vtMarkerMgr', 'vtMoviePlayer', 'vtNetLinkingMgr', 'vtNotify', 'vtPlayer',
    'vtStatusLog', 'vtStream', 'vtSwimCurrentInterface', 'vtWaveSet', 'vtSDL',
    'vtSDLStateDataRecord', 'vtSimpleStateVariable', 'vtGUIDialog', 'vtGUISkin',
    'vtGUIPopUpMenu', 'vtGUIControl', 'vtGUIControlValue', 'vtGUIControlButton',
    'vtGUIControlCheckBox', 'vtGUIControlClickMap', 'vtGUIControlDragBar',
    'vtGUIControlDraggable', 'vtGUIControlDynamicText', 'vtGUIControlEditBox',
    'vtGUIControlKnob', 'vtGUIControlListBox', 'vtGUIControlMultiLineEdit',
    'vtGUIControlProgress', 'vtGUIControlRadioGroup', 'vtGUIControlTextBox',
    'vtGUIControlUpDownPair', 'vtAgeVault', 'vtVault', 'vtVaultNode', 'vtVaultNodeRef',
    'vtVaultFolderNode', 'vtVaultAgeInfoListNode', 'vtVaultAgeInfoNode',
    'vtVaultAgeLinkNode', 'vtVaultChronicleNode', 'vtVaultImageNode',
    'vtVaultMarkerGameNode', 'vtVaultPlayerInfoListNode', 'vtVaultPlayerInfoNode',
    'vtVaultPlayerNode', 'vtVaultSDLNode', 'vtVaultSystemNode', 'vtVaultTextNoteNode',
    'vtGrassShader', 'vtCritterBrain', 'vtGameScore', 'vtGameScoreMsg',
    'vtGameScoreListMsg', 'vtGameScoreTransferMsg', 'vtGameScoreUpdateMsg',
)
VOSMAR_FUNCTIONS = (
    'VtFlashWindow', 'VtGetAgeName', 'VtGetAgeInfo', 'VtGetPrevAgeName', 'VtGetPrevAgeInfo',
    'VtGetTevTime', 'VtGetServerTime', 'VtGMTtoTevTime', 'VtGetClientName',
    'VtGetLocalAvatar', 'VtGetLocalPlayer', 'VtIsSolo', 'VtGetPlayerList',
    'VtGetPlayerListDistanceSorted', 'VtMaxListenListSize', 'VtMaxListenDistSq',
    'VtGetAvatarKeyFromClientID', 'VtGetClientIDFromAvatarKey', 'VtGetNPCByID',
    'VtGetNPCCount', 'VtGetNumRemotePlayers', 'VtValidateKey', 'VtSendRTChat',
    'VtSendTakMessage', 'VtSendTakMessageInt', 'VtLoadAvatarModel', 'VtUnLoadAvatarModel',
    'VtForceCursorHidden', 'VtForceCursorShown', 'VtGetLocalizedString', 'VtDumpLogs',
    'VtCloneKey', 'VtFindClones', 'VtYesNoDialog', 'VtLocalizedYesNoDialog', 'VtRateIt',
    'VtExcludeRegionSet', 'VtExcludeRegionSetNow', 'VtAcceptInviteInGame', 'VtGetTime',
    'VtGetGameTime', 'VtGetFrameDeltaTime', 'VtPageInNode', 'VtPageOutNode',
    'VtLimitAvatarLOD', 'VtFogSetDefColor', 'VtFogSetDefLinear', 'VtFogSetDefExp',
    'VtFogSetDefExp2', 'VtLoadDialog', 'VtUnloadDialog', 'VtIsDialogLoaded', 'VtShowDialog',
    'VtHideDialog', 'VtGetDialogFromTagID', 'VtGetDialogFromString', 'VtIsGUIModal',
    'VtSendPrivateChatList', 'VtClearPrivateChatList', 'VtSendPetitionToQSA',
    'VtSendChatToQSA', 'VtGetPythonLoggingLevel', 'VtSetPythonLoggingLevel', 'VtConsole',
    'VtConsoleNet', 'VtAtTimeCallback', 'VtClearTimerCallbacks', 'VtFindSceneobject',
    'VtFindSceneobjects', 'VtFindActivator', 'VtWasLocallyNotified', 'VtAttachObject',
    'VtDetachObject', 'VtDirtySynchState', 'VtDirtySynchClients',
    'VtEnableControlKeyEvents', 'VtDisableControlKeyEvents', 'VtEnableAvatarCursorFade',
    'VtDisableAvatarCursorFade', 'VtFadeLocalAvatar', 'VtSetOfferBookMode',
    'VtSetShareSpawnPoint', 'VtSetShareAgeInstanceGuid', 'VtNotifyOffererLinkAccepted',
    'VtNotifyOffererLinkRejected', 'VtNotifyOffererLinkCompleted', 'VtClearOfferBookMode',
    'VtGetLocalClientID', 'VtIsQSAAway', 'VtAmQSA', 'VtToggleAvatarClickability',
    'VtTransferParticlesToObject', 'VtSetParticleDissentPoint', 'VtGetControlEvents',
    'VtGetLanguage', 'VtFakeLinkAvatarToObject', 'VtWearDefaultClothingType',
    'VtFileExists', 'VtCreateDir', 'VtGetUserPath', 'VtGetInitPath', 'VtRequestLOSScreen',
    'VtKillParticles', 'VtGetNumParticles', 'VtSetParticleOffset', 'VtSetLightValue',
    'VtSetLightAnimStart', 'VtIsSinglePlayerMode', 'VtIsDemoMode', 'VtIsInternalRelease',
    'VtIsEnterChatModeKeyBound', 'VtShootBulletFromScreen', 'VtShootBulletFromObject',
    'VtGetPublicAgeList', 'VtCreatePublicAge', 'VtRemovePublicAge', 'VtSetClearColor',
    'VtGetLocalTakLevel', 'VtClearCameraStack', 'VtGetCameraNumber', 'VtGetNumCameras',
    'VtRebuildCameraStack', 'VtRecenterCamera', 'VtFirstPerson', 'VtFadeIn', 'VtFadeOut',
    'VtSetGlobalClickability', 'VtDebugAssert', 'VtDebugPrint', 'VtSetAlarm',
    'VtSaveScreenShot', 'VtStartScreenCapture', 'VtSendTakQVMarkerMsg',
    'VtSendTakRegisterImagerMsg', 'VtWearMaintainerSuit', 'VtWearDefaultClothing',
    'VtGetAgeTimeOfDayPercent', 'VtCheckVisLOS', 'VtCheckVisLOSFromCursor',
    'VtEnablePlanarReflections', 'VtSupportsPlanarReflections',
    'VtGetSupportedDisplayModes', 'VtGetDesktopWidth', 'VtGetDesktopHeight',
    'VtGetDesktopColorDepth', 'VtGetDefaultDisplayParams', 'VtSetGraphicsOptions',
    'VtSetBehaviorNetFlags', 'VtSendFriendInvite', 'VtGuidGenerate',
    'VtGetAIAvatarsByModelName', 'VtForceVaultNodeUpdate', 'VtVaultDownload',
    'VtSetBehaviorLoopCount', 'VtChangeAvatar', 'VtChangePlayerName', 'VtEmoteAvatar',
    'VtAvatarSitOnGround', 'VtAvatarEnterLookingAtTak', 'VtAvatarExitLookingAtTak',
    'VtAvatarEnterUsePersBook', 'VtAvatarExitUsePersBook', 'VtAvatarEnterAFK',
    'VtAvatarExitAFK', 'VtAvatarEnterAnimMode', 'VtDisableMovementKeys',
    'VtEnableMovementKeys', 'VtDisableMouseMovement', 'VtEnableMouseMovement',
    'VtDisableAvatarJump', 'VtEnableAvatarJump', 'VtDisableForwardMovement',
    'VtEnableForwardMovement', 'VtLocalAvatarRunKeyDown', 'VtLocalAvatarIsMoving',
    'VtSetMouseTurnSensitivity', 'VtGetMouseTurnSensitivity', 'VtIsCurrentBrainHuman',
    'VtAvatarSpawnNext', 'VtGetAccountPlayerList', 'VtGetAccountName', 'VtCreatePlayer',
    'VtDeletePlayer', 'VtSetActivePlayer', 'VtIsActivePlayerSet', 'VtChangePassword',
    'VtSetGamma2', 'VtSetShadowVisDistance', 'VtGetShadowVisDistance', 'VtEnableShadows',
    'VtDisableShadows', 'VtIsShadowsEnabled', 'VtCanShadowCast', 'VtDisableRenderScene',
    'VtEnableRenderScene', 'VtSetMouseInverted', 'VtSetMouseUninverted',
    'VtIsMouseInverted', 'VtSetClickToTurn', 'VtIsClickToTurn', 'VtWhatGUIControlType',
    'VtGUICursorOff', 'VtGUICursorOn', 'VtGUICursorDimmed', 'VtFindImage',
    'VtLoadJPEGFromDisk', 'VtLoadPNGFromDisk', 'VtLoadBookGUI', 'VtUnloadBookGUI',
    'VtUnloadAllBookGUIs', 'VtFindLayer', 'VtGetAgeSDL', 'VtGetDefaultSpawnPoint',
)
NOARG_FUNCTIONS = (
    'VtFlashWindow', 'VtGetAgeName', 'VtGetAgeInfo', 'VtGetPrevAgeName', 'VtGetPrevAgeInfo',
    'VtGetTevTime', 'VtGetServerTime', 'VtGetLocalAvatar', 'VtGetLocalPlayer', 'VtIsSolo',
    'VtGetPlayerList', 'VtGetPlayerListDistanceSorted', 'VtMaxListenListSize',
    'VtMaxListenDistSq', 'VtGetNPCCount', 'VtGetNumRemotePlayers', 'VtForceCursorHidden',
    'VtForceCursorShown', 'VtGetTime', 'VtGetGameTime', 'VtGetFrameDeltaTime',
    'VtIsGUIModal', 'VtGetPythonLoggingLevel', 'VtEnableAvatarCursorFade',
    'VtDisableAvatarCursorFade', 'VtClearOfferBookMode', 'VtGetLocalClientID',
    'VtIsQSAAway', 'VtAmQSA', 'VtGetLanguage', 'VtGetUserPath', 'VtGetInitPath',
    'VtIsSinglePlayerMode', 'VtIsDemoMode', 'VtIsInternalRelease',
    'VtIsEnterChatModeKeyBound', 'VtGetLocalTakLevel', 'VtClearCameraStack',
    'VtGetNumCameras', 'VtRecenterCamera', 'VtFirstPerson', 'VtGetAgeTimeOfDayPercent',
    'VtCheckVisLOSFromCursor', 'VtSupportsPlanarReflections', 'VtGetSupportedDisplayModes',
    'VtGetDesktopWidth', 'VtGetDesktopHeight', 'VtGetDesktopColorDepth',
    'VtGetDefaultDisplayParams', 'VtGuidGenerate', 'VtAvatarSitOnGround',
    'VtAvatarEnterLookingAtTak', 'VtAvatarExitLookingAtTak', 'VtAvatarEnterUsePersBook',
    'VtAvatarExitUsePersBook', 'VtAvatarEnterAFK', 'VtAvatarExitAFK',
    'VtDisableMovementKeys', 'VtEnableMovementKeys', 'VtDisableMouseMovement',
    'VtEnableMouseMovement', 'VtDisableAvatarJump', 'VtEnableAvatarJump',
    'VtDisableForwardMovement', 'VtEnableForwardMovement', 'VtLocalAvatarRunKeyDown',
    'VtLocalAvatarIsMoving', 'VtGetMouseTurnSensitivity', 'VtIsCurrentBrainHuman',
    'VtAvatarSpawnNext', 'VtGetAccountPlayerList', 'VtGetAccountName',
    'VtIsActivePlayerSet', 'VtGetShadowVisDistance', 'VtEnableShadows', 'VtDisableShadows',
    'VtIsShadowsEnabled', 'VtCanShadowCast', 'VtDisableRenderScene', 'VtEnableRenderScene',
    'VtSetMouseInverted', 'VtSetMouseUninverted', 'VtIsMouseInverted', 'VtIsClickToTurn',
    'VtGUICursorOff', 'VtGUICursorOn', 'VtGUICursorDimmed', 'VtUnloadAllBookGUIs',
    'VtGetAgeSDL', 'VtGetDefaultSpawnPoint',
)
KEYWORD_FUNCTIONS = (
    'VtYesNoDialog', 'VtLocalizedYesNoDialog', 'VtWearDefaultClothingType', 'VtDebugPrint',
    'VtWearDefaultClothing', 'VtFindLayer',
)
GAME_CLASSES = (
    'vtGameCli', 'vtGmBlueSpiral', 'vtGmMarker', 'vtGmVarSync',
)
CONSTANTS_CLASSES = (
    'VtBrainModes', 'VtBehaviorTypes', 'VtConfirmationResult', 'VtConfirmationType',
    'VtQSAPetitionType', 'VtLanguage', 'VtLOSReportType', 'VtLOSObjectType',
    'VtAccountUpdateType', 'VtJustify', 'VtFontFlags', 'VtGameScoreTypes',
    'VtScoreRankGroups', 'VtScoreTimePeriods', 'VtButtonNotifyTypes',
    'VtGUIMultiLineDirection', 'VtBookEventTypes', 'VtMarkerMsgType', 'VtMovieEventReason',
    'VtNotificationType', 'VtEventType', 'VtNotifyDataType', 'VtMultiStageEventType',
    'VtSDLReadWriteOptions', 'VtSDLVarType', 'VtStatusLogFlags', 'VtAIMsgType',
)
GAME_CONSTANTS_CLASSES = (
    'VtGameJoinError', 'VtMarkerGameType',
)
NET_CONSTANTS_CLASSES = (
    'VtLinkingRules',
)
VAULT_CONSTANTS_CLASSES = (
    'VtVaultNodeTypes', 'VtVaultStandardNodes', 'VtVaultTextNoteTypes',
    'VtVaultTextNoteSubTypes', 'VtVaultCallbackTypes', 'VtVaultNotifyTypes',
)
MEMBERS = {
    'VtAccountUpdateType': (
        ('kCreatePlayer', 1), ('kDeletePlayer', 2), ('kUpgradePlayer', 3),
        ('kActivePlayer', 4), ('kChangePassword', 5),
    ),
    'VtJustify': (
        ('kCenter', 1), ('kLeftJustify', 0), ('kRightJustify', 2),
    ),
    'VtFontFlags': (
        ('kFontBold', 1), ('kFontItalic', 2), ('kFontShadowed', 4),
    ),
    'VtGameScoreTypes': (
        ('kFixed', 0), ('kAccumulative', 1), ('kAccumAllowNegative', 2),
    ),
    'VtScoreRankGroups': (
        ('kIndividual', 0), ('kNeighborhood', 1),
    ),
    'VtScoreTimePeriods': (
        ('kOverall', 0), ('kYear', 1), ('kMonth', 2), ('kDay', 3),
    ),
    'VtButtonNotifyTypes': (
        ('kNotifyOnUp', 0), ('kNotifyOnDown', 1), ('kNotifyOnUpAndDown', 2),
    ),
    'VtBookEventTypes': (
        ('kNotifyImageLink', 0), ('kNotifyShow', 1), ('kNotifyHide', 2),
        ('kNotifyNextPage', 3), ('kNotifyPreviousPage', 4), ('kNotifyCheckUnchecked',
        5), ('kNotifyClose', 6), ('kNotifyOpen', 7),
    ),
    'VtAIMsgType': (
        ('kUnknown', 0), ('kBrainCreated', 1), ('kArrivedAtGoal', 2),
        ('kBrainDestroyed', 3), ('kGoToGoal', 4),
    ),
    'VtGameJoinError': (
        ('kGameJoinSuccess', 0), ('kGameJoinErrNotExist', 1), ('kGameJoinErrInitFailed',
        2), ('kGameJoinErrGameStarted', 3), ('kGameJoinErrGameOver', 4),
        ('kGameJoinErrMaxPlayers', 5), ('kGameJoinErrAlreadyJoined', 6),
        ('kGameJoinErrNoInvite', 7), ('kNumGameJoinErrors', 8), ('kGameJoinPending', -1),
    ),
    'VtMarkerGameType': (
        ('kMarkerGameQuest', 0), ('kMarkerGameCQV', 1), ('kMarkerGameCapture', 2),
        ('kMarkerGameCaptureAndHold', 3),
    ),
    'VtLinkingRules': (
        ('kBasicLink', 0), ('kOriginalBook', 1), ('kSubAgeBook', 2), ('kOwnedBook', 3),
        ('kVisitBook', 4), ('kChildAgeBook', 5),
    ),
}
TREE = {
    'vtVaultNode': ('vtVaultAgeInfoNode', 'vtVaultAgeLinkNode', 'vtVaultChronicleNode',
                    'vtVaultFolderNode', 'vtVaultImageNode', 'vtVaultMarkerGameNode',
                    'vtVaultPlayerInfoNode', 'vtVaultPlayerNode', 'vtVaultSDLNode',
                    'vtVaultSystemNode', 'vtVaultTextNoteNode'),
    'vtVaultFolderNode': ('vtVaultAgeInfoListNode', 'vtVaultPlayerInfoListNode'),
    'vtGUIControl': ('vtGUIControlButton', 'vtGUIControlCheckBox', 'vtGUIControlClickMap',
                     'vtGUIControlDragBar', 'vtGUIControlDraggable', 'vtGUIControlDynamicText',
                     'vtGUIControlEditBox', 'vtGUIControlListBox', 'vtGUIControlMultiLineEdit',
                     'vtGUIControlRadioGroup', 'vtGUIControlTextBox', 'vtGUIControlValue'),
    'vtGUIControlValue': ('vtGUIControlKnob', 'vtGUIControlUpDownPair', 'vtGUIControlProgress'),
    'vtGameScoreMsg': ('vtGameScoreListMsg', 'vtGameScoreTransferMsg', 'vtGameScoreUpdateMsg'),
    'vtGameCli': ('vtGmBlueSpiral', 'vtGmMarker', 'vtGmVarSync'),
}
REDIRECTORS = ('vtOutputRedirector', 'vtErrorRedirector')
ENGINE_MODULES = ('Vosmar', 'VosmarGame', 'VosmarConstants', 'VosmarGameConstants',
                  'VosmarNetConstants', 'VosmarVaultConstants', '_VosmarImport')


def _module(name):
    return __import__(name)


def _compare(report, what, expected, present):
    """Missing and surplus names, and the order of those present in both."""
    missing = [n for n in expected if n not in present]
    surplus = [n for n in present if n not in expected]
    if missing:
        report.append('%s missing (%d): %s' % (what, len(missing), ', '.join(missing)))
    if surplus:
        report.append('%s not expected (%d): %s' % (what, len(surplus), ', '.join(surplus)))
    shared = [n for n in present if n in expected]
    if shared != [n for n in expected if n in present]:
        report.append('%s out of order: %s' % (what, ', '.join(shared)))


def _classes(module):
    return [n for n, v in vars(module).items() if isinstance(v, type)]


def _check_vosmar(report):
    import types
    V = _module('Vosmar')
    items = vars(V)
    functions = [n for n, v in items.items() if isinstance(v, types.BuiltinFunctionType)]
    _compare(report, 'Vosmar classes', VOSMAR_CLASSES, _classes(V))
    _compare(report, 'Vosmar functions', VOSMAR_FUNCTIONS, functions)
    others = [n for n, v in items.items() if not n.startswith('__') and
              not isinstance(v, (type, types.BuiltinFunctionType))]
    if others:
        report.append('Vosmar holds other attributes: %s' % ', '.join(others))

    # Calling kinds, shown by the argument check that runs before the body.
    for name in VOSMAR_FUNCTIONS:
        function = items.get(name)
        if function is None:
            continue
        if name in NOARG_FUNCTIONS:
            try:
                function(0)
                report.append('%s accepts an argument' % name)
            except TypeError as error:
                if 'takes no arguments' not in str(error):
                    report.append('%s: %s' % (name, error))
        else:
            try:
                function(census_probe=0)
                keywords = True
            except TypeError as error:
                keywords = 'takes no keyword arguments' not in str(error)
            except Exception:
                keywords = True
            if keywords != (name in KEYWORD_FUNCTIONS):
                report.append('%s %s keywords' % (name, 'takes' if keywords else 'refuses'))


def _check_tree(report):
    V, G = _module('Vosmar'), _module('VosmarGame')
    classes = dict(vars(V))
    classes.update(vars(G))
    parents = {}
    for base, derived in TREE.items():
        for name in derived:
            parents[name] = base
    for name in VOSMAR_CLASSES + GAME_CLASSES:
        cls = classes.get(name)
        if not isinstance(cls, type):
            continue
        base = parents.get(name)
        want = (classes.get(base, base),) if base else (object,)
        if cls.__bases__ != want:
            report.append('%s derives from %s' % (
                name, ', '.join(b.__name__ for b in cls.__bases__)))
        try:
            type('Script' + name, (cls,), {})
        except TypeError:
            report.append('%s cannot be subclassed' % name)
    for ref in ('vtAgeInfoStruct', 'vtAgeLinkStruct', 'vtSpawnPointInfo'):
        a, b = classes.get(ref), classes.get(ref + 'Ref')
        if isinstance(a, type) and isinstance(b, type) and issubclass(b, a):
            report.append('%sRef derives from %s' % (ref, ref))


def _check_constants(report):
    import enum
    for module, expected in (('VosmarConstants', CONSTANTS_CLASSES),
                             ('VosmarGameConstants', GAME_CONSTANTS_CLASSES),
                             ('VosmarNetConstants', NET_CONSTANTS_CLASSES),
                             ('VosmarVaultConstants', VAULT_CONSTANTS_CLASSES)):
        M = _module(module)
        present = _classes(M)
        _compare(report, module + ' classes', expected, present)
        for name in present:
            cls = getattr(M, name)
            if not issubclass(cls, enum.IntEnum):
                report.append('%s.%s is no integer enum class' % (module, name))
            elif name in MEMBERS:
                members = tuple((m.name, int(m.value)) for m in cls)
                if members != MEMBERS[name]:
                    report.append('%s.%s members: %r' % (module, name, members))


def _check_redirectors(report):
    for module in ENGINE_MODULES:
        for name in REDIRECTORS:
            if hasattr(_module(module), name):
                report.append('%s holds %s' % (module, name))


def census():
    report = []
    for check in (_check_vosmar, _check_tree, _check_constants, _check_redirectors):
        check(report)
    return report
)PY";

inline const char* kEventsScript =
    "import xRecord\n"
    "kBlockID = 12\n"
    "kEventNames = ('OnControlKeyEvent', 'OnTimer', 'OnGUINotify', 'OnPageLoad',\n"
    "               'OnClothingUpdate', 'OnTakMsg', 'OnMemberUpdate', 'OnRemoteAvatarInfo',\n"
    "               'OnQSAMsg', 'OnVaultNotify', 'OnRTChat', 'AvatarPage', 'BeginAgeUnLoad',\n"
    "               'OnSDLNotify', 'OnOwnershipChanged', 'OnMarkerMsg', 'OnLOSNotify',\n"
    "               'OnBehaviorNotify', 'OnMovieEvent', 'OnScreenCaptureDone',\n"
    "               'OnClimbingBlockerEvent', 'OnAvatarSpawn', 'OnAccountUpdate',\n"
    "               'gotPublicAgeList', 'OnAIMsg', 'OnGameScoreMsg', 'OnSubtitleMsg',\n"
    "               'OnDefaultKeyCaught', 'OnVaultEvent')\n"
    "def Plain(x):\n"
    "    if x is None or isinstance(x, (bool, int, float, str)):\n"
    "        return x\n"
    "    if isinstance(x, (tuple, list)):\n"
    "        return tuple(Plain(e) for e in x)\n"
    "    name = type(x).__name__\n"
    "    if name == 'vtPlayer':\n"
    "        return (name, x.getPlayerName(), x.getPlayerID())\n"
    "    if name in ('vtKey', 'vtSceneobject'):\n"
    "        return (name, x.getName())\n"
    "    if name == 'vtPoint3':\n"
    "        return (name, round(x.getX(), 3), round(x.getY(), 3), round(x.getZ(), 3))\n"
    "    if name == 'vtVaultNodeRef':\n"
    "        return (name, x.getParentID(), x.getChildID())\n"
    "    if name.startswith('vtVault'):\n"
    "        return (name, x.getID())\n"
    "    if name == 'vtAgeInfoStruct':\n"
    "        return (name, x.getAgeFilename(), x.getAgeInstanceName(), x.getAgeSequenceNumber())\n"
    "    return name\n"
    "def _note(name):\n"
    "    def method(self, *args):\n"
    "        xRecord.events.append((name,) + Plain(args))\n"
    "    return method\n"
    "class xEvents:\n"
    "    pass\n"
    "for _name in kEventNames:\n"
    "    setattr(xEvents, _name, _note(_name))\n";

// Relative path and text of every script of the tree besides "system".
inline std::vector<std::pair<std::string, std::string>> ScriptTreeFiles() {
    return {
        {"vosmar/glue.py", kScriptGlue},
        {"vosmar/xHelper.py", "def twice(x):\n    return 2 * x\n"},
        {"modifier.py", "import xHelper\nkBlockID = 7\nDOUBLED = xHelper.twice(21)\n"},
        {"importmod.py", "VALUE = 42\n\ndef answer():\n    return VALUE\n"},
        // Raises only in the client, where its origin is the pack entry (the
        // packer must import it to pack it).
        {"failing.py", "if __spec__.origin == 'failing':\n"
                       "    raise RuntimeError('packed module raised')\n"},
        {"pkg/__init__.py", "PKG = 'pkg'\n"},
        {"pkg/sub.py", "SUB = 'sub'\n"},
        {"pkg/deep/__init__.py", "DEEP = 'deep'\n"},
        {"pkg/deep/leaf.py", "LEAF = 'leaf'\n"},
        {"both.py", "KIND = 'plain'\n"},
        {"both/__init__.py", "KIND = 'package'\n"},
        {"group/grouped.py", "GROUPED = True\n"},
        {"dupa/dupmod.py", "WHO = 'a'\n"},
        {"dupb/dupmod.py", "WHO = 'b'\n"},
        {"vosmar/xRecord.py", "events = []\nfailUpdate = False\n"},
        {"xRecorder.py", kRecorderScript},
        {"xSwitch.py", kSwitchScript},
        {"xNoInst.py", "kBlockID = 3\n"},
        {"xFaulty.py", kFaultyScript},
        {"xSelfDelete.py", kSelfDeleteScript},
        {"xVaultPump.py", kVaultPumpScript},
        {"xGoAway.py", kGoAwayScript},
        {"xThreaded.py", kThreadedScript},
        {"xWorldTuning.py", kTuningScript},
        {"xVaultCases.py", kVaultScript},
        {"xMedia.py", kMediaScript},
        {"xUtility.py", kUtilityScript},
        {"xSceneCases.py", kSceneScript},
        {"xViewCases.py", kViewScript},
        {"xEvents.py", kEventsScript},
        {"xCensus.py", kCensusScript},
    };
}

// Writes the tree below root; false when a file cannot be written or the
// encodings package cannot be copied. With minimalSystem only the codecs the
// packer's interpreter needs to start are copied, for packs small enough to
// be fuzz seeds.
inline bool WriteScriptTree(const std::filesystem::path& root, bool minimalSystem = false) {
    namespace fs = std::filesystem;
    std::error_code error;
    for (const auto& [name, text] : ScriptTreeFiles()) {
        const fs::path file = root / name;
        fs::create_directories(file.parent_path(), error);
        std::ofstream stream(file, std::ios::binary);
        stream << text;
        if (!stream)
            return false;
    }
    // Only the sources: the packer ignores "__pycache__" anyway.
    const fs::path from = fs::path(kDebianPythonLib) / "encodings";
    const fs::path to = root / "system" / "encodings";
    fs::create_directories(to, error);
    bool any = false;
    for (const fs::directory_entry& entry : fs::directory_iterator(from, error)) {
        if (entry.path().extension() != ".py")
            continue;
        const std::string stem = entry.path().stem().string();
        if (minimalSystem && stem != "__init__" && stem != "aliases" && stem != "utf_8")
            continue;
        fs::copy_file(entry.path(), to / entry.path().filename(),
                      fs::copy_options::overwrite_existing, error);
        if (error)
            return false;
        any = true;
    }
    return any;
}

} // namespace test
