#include "voAvatar/voClothingOutfit.h"

voClothingOutfit::~voClothingOutfit() = default;
