// The script methods of vtVaultImageNode, and how the object holds the
// picture it shows.
#include "vfPython/pyImage.h"
#include "vfPython/pyVaultImageNode.h"
#include "vfPython/pyVaultNodeGlue.h"

#include "vfPython/koMisc.h"

#include "CoreLib/stFormat.h"
#include "crResMgr.h"
#include "vnMessage/voRefMsg.h"
#include "voGImage/voMipmap.h"
#include "voNetClient/voNetClientMgr.h"
#include "voPipeline.h"
#include "voVault/voVaultNodeAccess.h"
#include "voVault/voVaultNodeTypes.h"

#include <cstring>
#include <vector>

namespace {

using namespace pyVaultGlue;

// The screenshot a node takes is asked at this size.
constexpr uint16_t kShotWidth = 800;
constexpr uint16_t kShotHeight = 600;
// The first bytes of every PNG file.
constexpr uint8_t kPNGSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Counts the picture keys made since the client started, whatever node
// they belong to.
uint32_t sImageKeySequence = 0;

pyVaultImageNode* IThis(PyObject* self) {
    return static_cast<pyVaultImageNode*>(pyVaultNodeOf(self));
}

VAULT_NODE_TEXT(VaultImageNode, IGetTitle, ISetTitle, ImageTitle, "setTitle expects a string")

PyObject* ISetImage(PyObject* self, PyObject* args) {
    PyObject* imageObj = nullptr;
    if (!PyArg_ParseTuple(args, "O", &imageObj) || !pyImage::Check(imageObj))
        return pyGlue::TypeError("setImage expects a vtImage");
    pyVaultImageNode* me = IThis(self);
    RelVaultNode* node = INode(self);
    if (!node)
        Py_RETURN_NONE;
    me->DropImage();
    voMipmap* picture = pyImage::ConvertFrom(imageObj)->GetImage();
    if (!picture)
        Py_RETURN_NONE; // the node keeps its old picture
    VaultImageNode(node).StuffImage(picture);
    me->HoldImage(picture);
    Py_RETURN_NONE;
}

PyObject* IGetImage(PyObject* self, PyObject*) {
    pyVaultImageNode* me = IThis(self);
    RelVaultNode* node = INode(self);
    if (!node)
        Py_RETURN_NONE;
    if (voMipmap* held = me->GetHeldImage())
        return pyImage::New(held);
    crRef<voMipmap> picture(VaultImageNode(node).ExtractImage(), crStealRef);
    if (!picture)
        Py_RETURN_NONE;
    me->HoldImage(picture.Get());
    if (voMipmap* held = me->GetHeldImage())
        return pyImage::New(held);
    Py_RETURN_NONE; // no resource manager to key it
}

PyObject* ISetImageFromBuf(PyObject* self, PyObject* args) {
    PyObject* bufObj = nullptr;
    Py_buffer view{};
    if (!PyArg_ParseTuple(args, "O", &bufObj) ||
        PyObject_GetBuffer(bufObj, &view, PyBUF_SIMPLE) != 0)
        return pyGlue::TypeError("setImageFromBuf expects a buffer object");
    pyVaultImageNode* me = IThis(self);
    if (RelVaultNode* node = INode(self)) {
        me->DropImage();
        const auto* bytes = static_cast<const uint8_t*>(view.buf);
        const size_t size = static_cast<size_t>(view.len);
        // PNG bytes are told by their signature, so that they read back
        // with the PNG reader.
        const bool png = size >= sizeof(kPNGSignature) &&
                         std::memcmp(bytes, kPNGSignature, sizeof(kPNGSignature)) == 0;
        VaultImageNode image(node);
        image.SetImageData(std::vector<uint8_t>(bytes, bytes + size));
        image.SetImageType(png ? voVault::kPNG : voVault::kJPEG);
    }
    PyBuffer_Release(&view);
    Py_RETURN_NONE;
}

PyObject* ISetImageFromScrShot(PyObject* self, PyObject*) {
    pyVaultImageNode* me = IThis(self);
    RelVaultNode* node = INode(self);
    if (!node)
        Py_RETURN_NONE;
    me->DropImage();
    voPipeline* pipe = koMisc::fPipeline;
    if (!pipe)
        Py_RETURN_NONE;
    crRef<voMipmap> picture(new voMipmap, crStealRef);
    VaultImageNode image(node);
    if (pipe->CaptureScreen(picture.Get(), false, kShotWidth, kShotHeight)) {
        me->HoldImage(picture.Get());
        image.StuffImage(picture.Get());
    } else {
        image.SetImageData({});
        image.SetImageType(voVault::kNone);
    }
    Py_RETURN_NONE;
}

PyMethodDef sMethods[] = {
    {"setTitle", ISetTitle, METH_VARARGS,
     "Params: title\nSets the title (caption) of this image node"},
    {"getTitle", IGetTitle, METH_NOARGS, "Returns the title (caption) of this image node"},
    {"setImage", ISetImage, METH_VARARGS,
     "Params: image\nSets the image(vtImage) of this image node"},
    {"getImage", IGetImage, METH_NOARGS, "Returns the image(vtImage) of this image node"},
    {"setImageFromBuf", ISetImageFromBuf, METH_VARARGS,
     "Params: buf\nSets our image from a buffer"},
    {"setImageFromScrShot", ISetImageFromScrShot, METH_NOARGS,
     "Grabs a screenshot and stuffs it into this node"},
    {nullptr, nullptr, 0, nullptr},
};

pyVaultNodeType sType({"Vosmar.vtVaultImageNode", "Params: n=0\nVosmar vault image node",
                       pyVaultNodeNew<pyVaultImageNode, voVault::kNodeType_Image>,
                       pyVaultNodeInitOptionalInt, sMethods, pyVaultNode::Type});

} // namespace

PYVAULTNODE_TYPED_CLASS_DEFINE(pyVaultImageNode, sType)

pyVaultImageNode::~pyVaultImageNode() {
    DropImage();
}

voMipmap* pyVaultImageNode::GetHeldImage() const {
    return fMipmap && fMipmapKey && fMipmapKey->ObjectIsLoaded() == fMipmap.Get() ? fMipmap.Get()
                                                                                  : nullptr;
}

void pyVaultImageNode::DropImage() {
    // A picture unloaded by force took its key's active references along.
    if (GetHeldImage())
        fMipmapKey->UnRefObject(voRefFlags::kActiveRef);
    fMipmap = nullptr;
    fMipmapKey = voKey();
}

void pyVaultImageNode::HoldImage(voMipmap* picture) {
    DropImage();
    if (!picture)
        return;
    if (voKey own = picture->GetKey()) {
        own->RefObject(voRefFlags::kActiveRef);
        fMipmapKey = own;
        fMipmap = picture;
        return;
    }
    crResMgr* mgr = crgResMgr::ResMgr();
    if (!mgr)
        return;
    const uint32_t nodeId = fNode ? fNode->GetNodeId() : 0;
    // The key takes a reference of its own: the caller keeps its own.
    picture->Ref();
    voKey key = mgr->NewKey(ST::format("VaultImg_{}_{}", nodeId, sImageKeySequence++), picture,
                            voLocation::kGlobalFixedLoc, voLoadMask::kAlways);
    if (!key) {
        picture->UnRef();
        return;
    }
    // The active reference that keeps the picture is the network client
    // manager's; this object gives it back when it lets the picture go.
    voNetClientMgr* netMgr = voNetClientMgr::GetInstance();
    const voKey netKey = netMgr ? netMgr->GetKey() : voKey();
    mgr->AddViaNotify(key, new voGenRefMsg(netKey, voRefMsg::kOnCreate, 0, 0),
                      voRefFlags::kActiveRef);
    fMipmapKey = key;
    fMipmap = picture;
}
