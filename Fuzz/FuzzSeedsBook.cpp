// Fuzz seeds of the journal book's mark-up: sources that reach every tag
// and the malformed forms the compiler reads as text.
#include "FuzzSeeds.h"

#include <string>

void BookSeeds() {
    const char* const sources[] = {
        "",
        "Hello<pb>World",
        "<P ALIGN=CENTER>x",
        "<p align>x",
        "<p align=\"center>x",
        "a</a>b",
        "<a link=0x10>linked<a>",
        "<a link=abc>",
        "<a name=intro><a href=#intro color=00ff00>",
        "<font color=ff0000 style=b face=Sans size=12 spacing=-2>",
        "<font color=#ff0000>",
        "<img src=x align=right pos=10,20 blend=alpha glow=2,0.2,1 opacity=0.5 resize=no>",
        "<img src=x check=00ff00,ff0000,1><img src=x check=80ff0000>",
        "<movie src=a.webm loop=no><movie src=b.webm oncover=yes><movie align=left>",
        "<movie src=../x.webm><movie src=/tmp/x.webm>",
        "<book width=0.8 height=0.9><book>",
        "<margin top=1 left=2 bottom=3 right=4><cover src=x tint=ffffff>",
        "<decal src=x tint=yes pos=1,2><editable>text",
        "<p align=center",
        "x<pb",
    };
    int i = 0;
    for (const char* source : sources)
        Save("book", "source" + std::to_string(i++), std::string(source));
    // Pages of words, and a word far wider than a page, in the book's pages
    // and in its edit controls.
    std::string words;
    for (int w = 0; w < 1500; ++w)
        words += "word" + std::to_string(w % 10) + " ";
    Save("book", "pages-of-words", words);
    Save("book", "long-word", std::string(8000, 'x'));
    Save("book", "editable-long-word", "<editable>" + std::string(8000, 'x'));
}
