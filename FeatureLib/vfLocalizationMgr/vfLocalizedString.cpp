#include "vfLocalizationMgr/vfLocalizedString.h"

#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// The pieces are cut at ASCII bytes only, which never occur inside a UTF-8
// sequence, so every piece of valid text is valid text.
ST::string Piece(std::string_view bytes) {
    return ST::string(bytes, ST::assume_valid);
}

// Every pair of consecutive backslashes becomes one, scanning left to right.
std::string HalveBackslashPairs(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\')
            ++i;
    }
    return out;
}

// The text with every backslash doubled and every percent sign escaped:
// what a text block turns into in both textual forms, so that the parser
// reads the same block back.
void AppendEscapedText(std::string& out, std::string_view text) {
    for (char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '%')
            out += "\\%";
        else
            out += c;
    }
}

void AppendParam(std::string& out, uint8_t index) {
    out += '%';
    out += std::to_string(static_cast<unsigned>(index) + 1u);
    out += 's';
}

// Mark-up in a block: a '<', then at least one character other than a line
// feed or carriage return, then a '>'. The earliest '<' of the current line
// is the best start for any '>' after it, so one pass decides.
bool HasMarkup(std::string_view text) {
    size_t open = std::string_view::npos;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n' || c == '\r')
            open = std::string_view::npos;
        else if (c == '<' && open == std::string_view::npos)
            open = i;
        else if (c == '>' && open != std::string_view::npos && i > open + 1)
            return true;
    }
    return false;
}

} // namespace

void vfLocalizedString::IConvertFromPlainText(const ST::string& plainText) {
    fPlainTextRep = plainText;
    IParameterize(plainText);
    IUpdateXML();
}

void vfLocalizedString::IConvertFromXML(const ST::string& xml) {
    IParameterize(xml);
    IUpdatePlainText();
    IUpdateXML();
}

void vfLocalizedString::IParameterize(const ST::string& inString) {
    fText.clear();
    fNumArguments = 0;
    uint8_t unnumbered = 0;
    const std::string_view all = inString.view();
    std::string_view rest = all;
    std::string pending;
    // The next blank or 's' at or after some place of the whole text, kept
    // between percent signs so that a long run of them is scanned once.
    size_t stopFrom = 0;
    size_t stopAt = all.find_first_of(" s");

    auto finishPending = [&] {
        std::string text = HalveBackslashPairs(pending);
        pending.clear();
        if (text.empty())
            return;
        textBlock block;
        block.fText = Piece(text);
        fText.push_back(std::move(block));
    };

    while (!rest.empty()) {
        const size_t percent = rest.find('%');
        if (percent == std::string_view::npos) {
            pending.append(rest);
            break;
        }
        // An odd run of backslashes before the percent sign escapes it; an
        // even run is backslashes standing for themselves, so a parameter may
        // follow a literal backslash.
        size_t slashes = 0;
        while (slashes < percent && rest[percent - 1 - slashes] == '\\')
            ++slashes;
        if (slashes % 2 == 1) {
            pending.append(rest.substr(0, percent - 1));
            pending += '%';
            rest.remove_prefix(percent + 1);
            continue;
        }
        // A parameter runs to the next 's' with no blank before it.
        const size_t at = static_cast<size_t>(rest.data() - all.data()) + percent;
        if (at < stopFrom || (stopAt != std::string_view::npos && stopAt < at)) {
            stopFrom = at;
            stopAt = all.find_first_of(" s", at);
        }
        if (stopAt == std::string_view::npos || all[stopAt] == ' ') {
            pending.append(rest.substr(0, percent + 1));
            rest.remove_prefix(percent + 1);
            continue;
        }
        const size_t ess = stopAt - (at - percent);
        pending.append(rest.substr(0, percent));
        finishPending();
        textBlock param;
        param.fIsParam = true;
        if (ess == percent + 1) {
            param.fParamIndex = unnumbered++;
        } else {
            // strtol's reading: leading white space and a sign allowed, digits
            // up to the first other character, none giving 0; the index keeps
            // the low 8 bits, so "%0s" is 255 and "%257s" is 0.
            const std::string number(rest.substr(percent + 1, ess - percent - 1));
            const long value = std::strtol(number.c_str(), nullptr, 10);
            param.fParamIndex = static_cast<uint8_t>(static_cast<unsigned long>(value) - 1u);
        }
        fText.push_back(std::move(param));
        ++fNumArguments;
        rest.remove_prefix(ess + 1);
    }
    finishPending();
}

void vfLocalizedString::IUpdatePlainText() {
    std::string out;
    for (const textBlock& block : fText) {
        if (block.fIsParam)
            AppendParam(out, block.fParamIndex);
        else
            AppendEscapedText(out, block.fText.view());
    }
    fPlainTextRep = Piece(out);
}

void vfLocalizedString::IUpdateXML() {
    bool wrapped = false;
    for (const textBlock& block : fText) {
        if (!block.fIsParam && HasMarkup(block.fText.view())) {
            wrapped = true;
            break;
        }
    }

    std::string out;
    if (wrapped)
        out += "<![CDATA[";
    for (const textBlock& block : fText) {
        if (block.fIsParam) {
            AppendParam(out, block.fParamIndex);
            continue;
        }
        std::string escaped;
        AppendEscapedText(escaped, block.fText.view());
        if (wrapped) {
            // A CDATA section cannot hold its own end marker: "]]>" ends one
            // section after "]]" and opens the next before ">".
            for (size_t at = 0; at < escaped.size();) {
                const size_t end = escaped.find("]]>", at);
                if (end == std::string::npos) {
                    out.append(escaped, at, std::string::npos);
                    break;
                }
                out.append(escaped, at, end - at);
                out += "]]]]><![CDATA[>";
                at = end + 3;
            }
        } else {
            for (char c : escaped) {
                if (c == '&')
                    out += "&amp;";
                else if (c == '<')
                    out += "&lt;";
                else if (c == '>')
                    out += "&gt;";
                else
                    out += c;
            }
        }
    }
    if (wrapped)
        out += "]]>";
    fXMLRep = Piece(out);
}

ST::string vfLocalizedString::operator%(const std::vector<ST::string>& arguments) const {
    ST::string_stream out;
    for (const textBlock& block : fText) {
        if (!block.fIsParam)
            out << block.fText;
        else if (block.fParamIndex < arguments.size())
            out << arguments[block.fParamIndex];
    }
    return out.to_string(ST::assume_valid);
}
