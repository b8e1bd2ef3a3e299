#include "CoreLib/voFileName.h"

#include "CoreLib/crAscii.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace {

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

// The last slash, or the last backslash when the name has no slash.
size_t LastSeparator(std::string_view name) {
    size_t pos = name.rfind('/');
    if (pos == std::string_view::npos)
        pos = name.rfind('\\');
    return pos;
}

// The last '.' when it lies after the last separator, else npos.
size_t ExtensionDot(std::string_view name) {
    size_t dot = name.rfind('.');
    size_t sep = LastSeparator(name);
    if (dot == std::string_view::npos)
        return dot;
    if (sep != std::string_view::npos && dot < sep)
        return std::string_view::npos;
    return dot;
}

// Pieces cut at ASCII separators of valid UTF-8 stay valid UTF-8.
ST::string Piece(std::string_view text) {
    return ST::string(text, ST::assume_valid);
}

} // namespace

bool voFileName::StaysInsideFolder() const {
    const std::string_view name = fName.view();
    if (name.empty() || IsSeparator(name.front()))
        return false;
    if (name.size() >= 2 && name[1] == ':')
        return false;
    size_t start = 0;
    for (size_t i = 0; i <= name.size(); ++i) {
        if (i == name.size() || IsSeparator(name[i])) {
            if (name.substr(start, i - start) == "..")
                return false;
            start = i + 1;
        }
    }
    return true;
}

ST::string voFileName::GetFileName() const {
    std::string_view name = fName.view();
    while (!name.empty() && name.back() == '/')
        name.remove_suffix(1);
    size_t sep = LastSeparator(name);
    if (sep == std::string_view::npos)
        return Piece(name);
    return Piece(name.substr(sep + 1));
}

ST::string voFileName::GetFileExt() const {
    std::string_view name = fName.view();
    size_t dot = ExtensionDot(name);
    if (dot == std::string_view::npos)
        return {};
    return Piece(name.substr(dot + 1));
}

ST::string voFileName::GetFileNameNoExt() const {
    std::string_view name = fName.view();
    size_t sep = LastSeparator(name);
    size_t start = sep == std::string_view::npos ? 0 : sep + 1;
    size_t dot = ExtensionDot(name);
    if (dot == std::string_view::npos)
        return Piece(name.substr(start));
    return Piece(name.substr(start, dot - start));
}

voFileName voFileName::StripFileName() const {
    std::string_view name = fName.view();
    size_t sep = LastSeparator(name);
    if (sep == std::string_view::npos)
        return {};
    return voFileName(Piece(name.substr(0, sep)));
}

voFileName voFileName::StripFileExt() const {
    std::string_view name = fName.view();
    size_t dot = ExtensionDot(name);
    if (dot == std::string_view::npos)
        return *this;
    return voFileName(Piece(name.substr(0, dot)));
}

voFileName voFileName::Normalize(char separator) const {
    std::string text = fName.to_std_string();
    std::replace_if(text.begin(), text.end(), IsSeparator, separator);
    // A non-ASCII separator would break the UTF-8, so let the string check it.
    if (static_cast<unsigned char>(separator) < 0x80)
        return voFileName(ST::string(text, ST::assume_valid));
    return voFileName(ST::string(text));
}

voFileName voFileName::Join(const voFileName& a, const voFileName& b) {
    if (!a.IsValid())
        return b;
    if (!b.IsValid())
        return a;
    const bool aEnds = IsSeparator(a.fName.back());
    const bool bBegins = IsSeparator(b.fName.front());
    std::string text = a.fName.to_std_string();
    if (aEnds && bBegins)
        text.append(b.fName.view().substr(1));
    else if (aEnds || bBegins)
        text.append(b.fName.view());
    else
        text.append("/").append(b.fName.view());
    return voFileName(ST::string(text, ST::assume_valid));
}

voFileName voFileName::Join(const voFileName& a, const voFileName& b, const voFileName& c) {
    return Join(Join(a, b), c);
}

voFileName voFileName::Join(const voFileName& a, const voFileName& b, const voFileName& c,
                            const voFileName& d) {
    return Join(Join(Join(a, b), c), d);
}

bool voFileName::less_i::operator()(const voFileName& a, const voFileName& b) const {
    auto fold = [](char c) { return static_cast<unsigned char>(crAscii::ToLower(c)); };
    std::string_view x = a.fName.view(), y = b.fName.view();
    const size_t common = std::min(x.size(), y.size());
    for (size_t i = 0; i < common; ++i) {
        unsigned char cx = fold(x[i]), cy = fold(y[i]);
        if (cx != cy)
            return cx < cy;
    }
    return x.size() < y.size();
}
