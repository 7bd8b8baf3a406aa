// How a folder's file names give a song's title and artist.
#include <gtest/gtest.h>

#include "library/namepattern.h"
#include "support/qt_printers.h"

namespace {

// One case: a pattern, a file name without extension, and what the match should give.
struct TNameCase {
    const char* pattern;
    const char* name;
    const char* expected;  // "title|artist", or "" for no match
};

TEST(LibraryNamePattern, NamesInEachPattern) {
    // Blanks and underscores collapse to single blanks, a pattern's own words match in any case,
    // and " - " with blanks is required as the separator.
    const TNameCase cases[] = {
        {"Artist - Title", "Zeta Band - Morning Light", "Morning Light|Zeta Band"},
        {"artist - title", "Zeta Band - Morning Light", "Morning Light|Zeta Band"},
        // the title keeps a dash of its own; blanks and underscores made one blank
        {"Artist - Title", "Zeta Band - Live - At Home", "Live - At Home|Zeta Band"},
        {"Artist - Title", "  Zeta__Band  -  Morning   Light ", "Morning Light|Zeta Band"},
        {"Artist - Title", "Zeta Band-Morning Light", ""},
        {"Artist - Title", "Morning Light", ""},
        {"Artist - Title", " - Morning Light", ""},
        {"Artist - Title", "Zeta Band - ", ""},
        {"Title - Artist", "Morning Light - Zeta Band", "Morning Light|Zeta Band"},
        {"Title - Artist", "Live - At Home - Zeta Band", "Live - At Home|Zeta Band"},
        {"ID - Artist - Title", "00123 - Kilo Echo - Paper Boats", "Paper Boats|Kilo Echo"},
        {"ID - Artist - Title", "SF001-07 - Kilo Echo - Paper - Boats", "Paper - Boats|Kilo Echo"},
        {"ID - Artist - Title", "Kilo Echo - Paper Boats", ""},
        {"ID - Artist - Title", "No 12 - Kilo Echo - Paper Boats", ""},
        {"Tags", "Zeta Band - Morning Light", ""},
        {"regex:\\[(?<artist>[^]]+)\\] (?<title>.+)", "[Vera Lind] Glass Harbour",
         "Glass Harbour|Vera Lind"},
        // the whole name must match
        {"regex:(?<title>\\w+) by (?<artist>\\w+)", "Song by Someone extra", ""},
        {"regex:(?<title>.*)_(?<artist>.*)", "_Someone", ""},
        // composed Unicode, whatever the file system gave
        {"Artist - Title", "Ce\u0301line Moon - E\u0301te\u0301", "\u00c9t\u00e9|C\u00e9line Moon"},
    };
    // Every case is checked, and a failure names the pattern and the name that broke it.
    for (const TNameCase& c : cases) {
        const TNamePattern pattern = TNamePattern::Parse(QString::fromUtf8(c.pattern));
        const auto names = pattern.Match(QString::fromUtf8(c.name));
        // No match turns into an empty string, compared against the case's "" for no match.
        const QString got = names ? names->title + u'|' + names->artist : QString();
        // Title comes first whatever the pattern's order, so "Title - Artist" and "Artist - Title"
        // give the same form.
        EXPECT_EQ(got, QString::fromUtf8(c.expected)) << c.pattern << " on " << c.name;
    }
}

TEST(LibraryNamePattern, PatternsReadBackAndBadOnesAreRefused) {
    for (const char* text : {"Artist - Title", "Title - Artist", "ID - Artist - Title", "Tags",
                             "regex:(?<artist>.+) = (?<title>.+)"}) {
        // Each pattern's Text gives back exactly the text it was parsed from, regex patterns
        // included.
        EXPECT_EQ(TNamePattern::Parse(QString::fromUtf8(text)).Text(), QString::fromUtf8(text));
    }
    // Refused: an empty text, a dash without blanks, an unclosed group, an extra unnamed group and
    // a group named other than title or artist.
    for (const char* text : {"", "Artist-Title", "regex:(?<title>.+", "regex:(?<title>.+) (.+)",
                             "regex:(?<name>.+) - (?<artist>.+)"}) {
        EXPECT_THROW(TNamePattern::Parse(QString::fromUtf8(text)), std::invalid_argument) << text;
    }
}

}  // namespace
