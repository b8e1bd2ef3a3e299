/*
 * Turns strings, rectangles and frames into coloured vertices and passes them to the virtual draw
 * operations. Each drawing or measuring call first makes sure the device objects exist, since the
 * glyph sizes are filled in only then. Drawing and measuring share one glyph mapping and one
 * advance, so a measured width matches what is drawn. The font also keeps its own place in a
 * linked list and leaves it on destruction.
 */
#include "voPipeline/voTextFont.h"

#include "CoreLib/crIntrusiveList.h"

#include <vector>

voTextFont::~voTextFont() {
    IUnlink();
}

void voTextFont::Create(const ST::string& face, uint16_t size) {
    // Existing device objects are not rebuilt here; new values count the next time IInitObjects
    // runs.
    fFace = face;
    fSize = size;
}

void voTextFont::Link(voTextFont** back) {
    // Leaving the old list first keeps the font from being in two lists through one pair of links.
    // A null back therefore just unlinks it.
    IUnlink();
    if (back)
        crIntrusiveList<voTextFont, &voTextFont::fNext, &voTextFont::fPrevPtr>::Link(this, back);
}

void voTextFont::IUnlink() {
    crIntrusiveList<voTextFont, &voTextFont::fNext, &voTextFont::fPrevPtr>::Unlink(this);
}

void voTextFont::IInitObjects() {
    ICreateTexture();
    IInitStateBlocks();
    // Set last, once the texture and state blocks have been made.
    fInitialized = true;
}

uint8_t voTextFont::GlyphFor(char32_t codePoint) {
    // The range test keeps the cast to eight bits from losing anything: U+20AC does not fit and
    // becomes 191, as does a newline, which starts no new line.
    if ((codePoint >= 32 && codePoint <= 255) || codePoint == 9)
        return static_cast<uint8_t>(codePoint);
    return 191;
}

uint32_t voTextFont::CalcStringWidth(const ST::string& text) {
    IInitIfNeeded();
    uint32_t width = 0;
    // ST::string substitutes U+FFFD for a malformed sequence, which draws as
    // glyph 191 like any other character outside Latin-1.
    for (char32_t c : text.to_utf32())
        width += uint32_t(fCharInfo[GlyphFor(c)].fW) + 2;
    return width;
}

namespace {

// Appends two triangles, six vertices, that share the edge from top right to bottom left. The
// slant moves only the two top corners.
void Quad(std::vector<voFontVertex>& out, float l, float t, float r, float b, float slant,
          uint32_t color, const crPoint3& uv0, const crPoint3& uv1) {
    const voFontVertex tl{crPoint3(l + slant, t, 0.f), color, uv0};
    const voFontVertex tr{crPoint3(r + slant, t, 0.f), color, crPoint3(uv1.fX, uv0.fY, 0.f)};
    const voFontVertex bl{crPoint3(l, b, 0.f), color, crPoint3(uv0.fX, uv1.fY, 0.f)};
    const voFontVertex br{crPoint3(r, b, 0.f), color, uv1};
    out.insert(out.end(), {tl, tr, bl, tr, br, bl});
}

} // namespace

void voTextFont::DrawString(const ST::string& text, int x, int y, uint32_t color, uint8_t style,
                            uint32_t rightEdge) {
    IInitIfNeeded();
    // Italic slants the glyph tops; bold draws each glyph twice, one pixel
    // apart.
    const bool italic = (style & 1) != 0;
    const bool bold = (style & 2) != 0;
    std::vector<voFontVertex> vertices;
    float left = float(x);
    for (char32_t c : text.to_utf32()) {
        const voDXCharInfo& info = fCharInfo[GlyphFor(c)];
        // Stops the whole string, not just this glyph: at left 90 a width of 12 reaches 102, past
        // an edge of 100, and no narrower glyph after it is tried.
        if (rightEdge != 0 && left + float(info.fW) > float(rightEdge))
            break;
        const float slant = italic ? float(info.fH) / 4.f : 0.f;
        for (int pass = 0; pass < (bold ? 2 : 1); ++pass)
            Quad(vertices, left + float(pass), float(y), left + float(pass) + float(info.fW),
                 float(y) + float(info.fH), slant, color, info.fUVs[0], info.fUVs[1]);
        left += float(info.fW) + 2.f;
    }
    // Three vertices make a triangle, so one bold glyph gives 12 vertices and a count of 4. Text
    // without glyphs makes no draw call.
    if (!vertices.empty())
        IDrawPrimitive(uint32_t(vertices.size() / 3), vertices.data());
}

void voTextFont::DrawRect(int left, int top, int right, int bottom, uint32_t color) {
    IInitIfNeeded();
    std::vector<voFontVertex> vertices;
    Quad(vertices, float(left), float(top), float(right), float(bottom), 0.f, color, crPoint3(),
         crPoint3());
    IDrawPrimitive(2, vertices.data());
}

void voTextFont::Draw3DBorder(int left, int top, int right, int bottom, uint32_t color,
                              uint32_t darkColor) {
    IInitIfNeeded();
    const float l = float(left), t = float(top), r = float(right), b = float(bottom);
    // Each pair of vertices is one line, in the order top, left, bottom, right.
    const voFontVertex lines[8] = {
        {crPoint3(l, t, 0.f), color, {}},     {crPoint3(r, t, 0.f), color, {}},
        {crPoint3(l, t, 0.f), color, {}},     {crPoint3(l, b, 0.f), color, {}},
        {crPoint3(l, b, 0.f), darkColor, {}}, {crPoint3(r, b, 0.f), darkColor, {}},
        {crPoint3(r, t, 0.f), darkColor, {}}, {crPoint3(r, b, 0.f), darkColor, {}},
    };
    IDrawLines(4, lines);
}
