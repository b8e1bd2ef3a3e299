// The creators of the image library's creatable classes. A program includes
// this list once (any file will do) to make these classes known to the
// factory.
#pragma once

#include "voGImage/voAVIWriter.h"
#include "voGImage/voBitmap.h"
#include "voGImage/voCubicEnvironmap.h"
#include "voGImage/voDynamicTextMap.h"
#include "voGImage/voFont.h"
#include "voGImage/voFontCache.h"
#include "voGImage/voLODMipmap.h"
#include "voGImage/voMipmap.h"

VO_REGISTER_ABSTRACT(voBitmap);
VO_REGISTER_CREATABLE(voMipmap);
VO_REGISTER_CREATABLE(voCubicEnvironmap);
VO_REGISTER_CREATABLE(voLODMipmap);
VO_REGISTER_ABSTRACT(voAVIWriter);
VO_REGISTER_CREATABLE(voFont);
VO_REGISTER_CREATABLE(voFontCache);
VO_REGISTER_CREATABLE(voDynamicTextMap);
