// One animation step of a book image: the fade of a glowing image and the
// colour a check-box image moves towards. The book style runs these for the
// chunks of the pages it shows at each time message.
#pragma once

struct vfEsHTMLChunk;

// Sets the chunk's fCurrOpacity for elapsed seconds since the glow began:
// from fMaxOpacity down to fMinOpacity over fSFXTime seconds and back up,
// over and over. A period of 0 or less shows fMaxOpacity for good. True while
// the image keeps changing.
bool vfBookGlowStep(vfEsHTMLChunk& chunk, float elapsed);

// Moves fCurrColor one step towards fOnColor (checked) or fOffColor: 0.1 a
// component, taking the target once within 0.1 of it. True when it moved.
bool vfBookCheckColorStep(vfEsHTMLChunk& chunk);
