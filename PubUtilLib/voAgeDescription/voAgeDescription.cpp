#include "voAgeDescription/voAgeDescription.h"

#include "CoreLib/crStream.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <string>

namespace {

// Numbers are read the way the C library reads them: leading white space,
// an optional sign, as many digits as continue the number; no digits give 0.
// Results are cut to the width of the field they go to.
int64_t ISigned(const std::string& text) {
    return std::strtoll(text.c_str(), nullptr, 10);
}

uint64_t IUnsigned(const std::string& text, int base) {
    return std::strtoull(text.c_str(), nullptr, base);
}

bool IIsBlank(const std::string& line) {
    return line.find_first_not_of(" \t\r\n") == std::string::npos;
}

} // namespace

voAgeDescription::voAgeDescription() {
    fStart.SetMode(voUnifiedTime::kLocal);
}

bool voAgeDescription::IsPlainAgeName(const ST::string& ageName) {
    return !ageName.empty() && !ageName.contains('/') && !ageName.contains('\\') &&
           !ageName.contains("..");
}

namespace {

// The page-name index is a flat open-addressing table of (hash, page)
// pairs, at most half full: a look-up is one probe run in one array,
// compared against the page's own name, where a node-based map would chase
// a bucket and then a node holding a second copy of the name.
uint32_t IHashName(const ST::string& name) {
    const uint64_t h = ST::hash()(name);
    return static_cast<uint32_t>(h ^ (h >> 32));
}

} // namespace

const voAgePage* voAgeDescription::IFindSlot(const ST::string& name, uint32_t hash,
                                             size_t& slot) const {
    const size_t mask = fPageIndex.size() - 1;
    for (slot = hash & mask; fPageIndex[slot].fPage != 0; slot = (slot + 1) & mask) {
        const voAgePage& page = fPages[fPageIndex[slot].fPage - 1];
        if (fPageIndex[slot].fHash == hash && page.GetName() == name)
            return &page;
    }
    return nullptr;
}

void voAgeDescription::AppendPage(const ST::string& name, uint32_t seqSuffix, uint8_t flags) {
    if (seqSuffix == kNoSuffix)
        seqSuffix = static_cast<uint32_t>(fPages.size());
    if (2 * (fPages.size() + 1) > fPageIndex.size()) {
        // Every slot already names a distinct page, so moving them needs no
        // name compared.
        std::vector<IPageSlot> grown(std::max<size_t>(16, 2 * fPageIndex.size()));
        const size_t mask = grown.size() - 1;
        for (const IPageSlot& s : fPageIndex) {
            if (s.fPage == 0)
                continue;
            size_t at = s.fHash & mask;
            while (grown[at].fPage != 0)
                at = (at + 1) & mask;
            grown[at] = s;
        }
        fPageIndex = std::move(grown);
    }
    const uint32_t hash = IHashName(name);
    size_t slot = 0;
    if (!IFindSlot(name, hash, slot)) // a later page of the name stays unfound
        fPageIndex[slot] = {hash, static_cast<uint32_t>(fPages.size() + 1)};
    fPages.emplace_back(name, seqSuffix, flags);
}

const voAgePage* voAgeDescription::FindPage(const ST::string& pageName) const {
    if (fPageIndex.empty())
        return nullptr;
    size_t slot = 0;
    return IFindSlot(pageName, IHashName(pageName), slot);
}

// ---- Reading ----

bool voAgeDescription::Read(crStream* stream) {
    if (!stream)
        return false;
    for (;;) {
        ST::string line;
        try {
            if (!stream->ReadLn(line))
                break;
        } catch (const std::exception&) {
            continue; // the line was consumed; its text was not valid UTF-8
        }
        IParseLine(line);
    }
    return true;
}

void voAgeDescription::IParseLine(const ST::string& line) {
    const std::string& text = line.to_std_string();
    if (IIsBlank(text))
        return;
    const size_t equals = text.find('=');
    if (equals == std::string::npos)
        return;

    // Neither side is trimmed: "Page = x" has the key "Page " and is ignored.
    const ST::string key(text.substr(0, equals), ST::substitute_invalid);
    const std::string value = text.substr(equals + 1);

    if (key.compare_i("StartDateTime") == 0) {
        fStart.SetSecs(ISigned(value.substr(0, 10)));
    } else if (key.compare_i("DayLength") == 0) {
        fDayLength = std::strtof(value.c_str(), nullptr);
    } else if (key.compare_i("MaxCapacity") == 0) {
        fMaxCapacity = static_cast<int16_t>(static_cast<uint16_t>(ISigned(value)));
    } else if (key.compare_i("LingerTime") == 0) {
        fLingerTime = static_cast<int16_t>(static_cast<uint16_t>(ISigned(value)));
    } else if (key.compare_i("SequencePrefix") == 0) {
        fSeqPrefix = static_cast<int32_t>(static_cast<uint32_t>(ISigned(value)));
    } else if (key.compare_i("ReleaseVersion") == 0) {
        fReleaseVersion = static_cast<uint32_t>(IUnsigned(value, 10));
    } else if (key.compare_i("Page") == 0) {
        IParsePage(ST::string(value, ST::substitute_invalid));
    }
}

void voAgeDescription::IParsePage(const ST::string& value) {
    // Tokens are cut at every ",", space or LF; runs of separators give no
    // empty tokens. Name, then optional suffix and flags in C notation
    // ("0x10", "010", "16"); further tokens are ignored.
    std::vector<std::string> tokens;
    const std::string& text = value.to_std_string();
    size_t pos = 0;
    while (tokens.size() < 3 && pos < text.size()) {
        const size_t start = text.find_first_not_of(", \n", pos);
        if (start == std::string::npos)
            break;
        const size_t end = text.find_first_of(", \n", start);
        tokens.push_back(text.substr(start, end == std::string::npos ? end : end - start));
        pos = end;
    }
    if (tokens.empty())
        return;

    const uint32_t suffix =
        tokens.size() > 1 ? static_cast<uint32_t>(IUnsigned(tokens[1], 0)) : kNoSuffix;
    const uint8_t flags = tokens.size() > 2 ? static_cast<uint8_t>(IUnsigned(tokens[2], 0)) : 0;
    AppendPage(ST::string(tokens[0], ST::substitute_invalid), suffix, flags);
}

// ---- Locations ----

voLocation voAgeDescription::CalcPageLocation(const ST::string& pageName) const {
    const voAgePage* page = FindPage(pageName);
    if (!page)
        return voLocation::kInvalidLoc;
    // 32-bit arithmetic throughout: a reserved age's numbers wrap below its
    // shifted prefix.
    const uint32_t base = static_cast<uint32_t>(fSeqPrefix) << 16;
    if (fSeqPrefix >= 0) {
        const uint16_t flags = pageName.compare_i("builtin") == 0 ? voLocation::kBuiltIn : 0;
        return voLocation(base + page->GetSeqSuffix() + voLocation::kNormalLocStartIdx, flags);
    }
    return voLocation(base - 0xFFFFFFu - page->GetSeqSuffix(), voLocation::kReserved);
}
