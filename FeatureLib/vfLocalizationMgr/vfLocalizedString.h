// vfLocalizedString: one translation of one localization element in one
// language.
//
// The translation is kept split into blocks, each plain text or a numbered
// parameter ("%1s", "%s") that an argument fills when the text is shown, and
// beside the blocks two forms rebuilt from them: the plain-text form that a
// translator types (a backslash escapes a percent sign, a doubled backslash
// stands for one) and the file form stored between the translation tags of a
// ".loc" file (the plain-text form with mark-up escaped, or wrapped in CDATA
// when the text holds mark-up). Both forms read back as the same blocks.
//
// A plain value: copied freely, no shared state. After any conversion no
// text block is empty, no two text blocks are adjacent and fNumArguments is
// the number of parameter blocks.
#pragma once

#include "CoreLib/stString.h"

#include <cstdint>
#include <vector>

class vfLocalizedString {
public:
    struct textBlock {
        bool fIsParam = false;
        ST::string fText;        // empty in a parameter block
        uint8_t fParamIndex = 0; // zero-based argument index; 0 in a text block
    };

    vfLocalizedString() = default;

    // Conversions.
    // Parses a file-form text (as the XML parser hands it over) and rebuilds
    // both forms from the blocks.
    void FromXML(const ST::string& xml) { IConvertFromXML(xml); }
    // Parses what a translator typed; the plain form is kept as typed.
    void IConvertFromPlainText(const ST::string& plainText);
    void IConvertFromXML(const ST::string& xml);

    // Access.
    const ST::string& ToXML() const { return fXMLRep; }
    const ST::string& GetPlainText() const { return fPlainTextRep; }
    uint16_t GetArgumentCount() const { return fNumArguments; }
    const std::vector<textBlock>& GetBlocks() const { return fText; }

    // Formatting: text blocks in order, each parameter replaced by the
    // argument it names; a missing argument leaves nothing, extra arguments
    // are ignored.
    ST::string operator%(const std::vector<ST::string>& arguments) const;

    // The steps of a conversion.
    void IParameterize(const ST::string& inString);
    void IUpdatePlainText();
    void IUpdateXML();

private:
    std::vector<textBlock> fText;
    ST::string fXMLRep;       // the file form, always rebuilt from fText
    ST::string fPlainTextRep; // the plain-text form
    uint16_t fNumArguments = 0;
};
