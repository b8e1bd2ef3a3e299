// The clothing state descriptions as the clothing code uses them ("Clothing"
// with its nested "clothingItem" and "appearanceOptions" records), shared by
// the clothing tests and the outfit file fuzz target.
#pragma once

namespace test {

inline constexpr const char* kClothingStateDescText = R"(STATEDESC clothingItem
{
    VERSION 1
    VAR voKey item[1]
    VAR rgb8  tint[1]
    VAR rgb8  tint2[1]
}
STATEDESC appearanceOptions
{
    VERSION 1
    VAR rgb8 skinTint[1]
    VAR byte faceBlends[]
}
STATEDESC Clothing
{
    VERSION 1
    VAR $clothingItem      wardrobe[]
    VAR $appearanceOptions appearance[1]
    VAR voKey              linkInAnim[1]
}
)";

} // namespace test
