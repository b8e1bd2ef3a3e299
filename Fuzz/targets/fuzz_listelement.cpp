// A list box element's record: the first byte picks the kind (text line,
// picture, tree node), the rest is the record. A record that reads is
// written back.
#include "FuzzSupport.h"

#include "CoreLib/crStream.h"
#include "vfGameGUIMgr/vfGUIListElement.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    std::unique_ptr<vfGUIListElement> element;
    switch (data[0] % 3) {
    case vfGUIListElement::kText:
        element = std::make_unique<vfGUIListText>();
        break;
    case vfGUIListElement::kPicture:
        element = std::make_unique<vfGUIListPicture>(voKey(), false);
        break;
    default:
        element = std::make_unique<vfGUIListTreeRoot>();
        break;
    }
    auto stream = fuzz::StreamOf(data + 1, size - 1);
    if (element->Read(stream.get(), nullptr)) {
        crRAMStream out;
        element->Write(&out, nullptr);
    }
    return 0;
}
