#pragma once

#include <QRegularExpression>
#include <QString>
#include <optional>

// How a folder's file names give a song's title and artist. The name is the
// file's name without its extension; parts are separated by " - " (a blank,
// a dash, a blank) and trimmed:
//   "Artist - Title"        the first part is the artist, the rest the title
//   "Title - Artist"        the last part is the artist, the rest the title
//   "ID - Artist - Title"   a supplier's number first (no blanks in it), then
//                           the artist, the rest the title
//   "Tags"                  the names say nothing: the file's own tags
//   a regular expression    with the named groups `title` and `artist`,
//                           matched against the whole name
// A name that does not match leaves the song to the file's tags.
class TNamePattern {
public:
    enum class Kind { ArtistTitle, TitleArtist, IdArtistTitle, Tags, Expression };

    struct TNames {
        QString title;
        QString artist;
    };

    // The pattern a text names: one of the four names above (any case), or
    // "regex:" followed by an expression. Throws std::invalid_argument with a
    // line for the admin when the text is none of them, or the expression
    // does not compile or lacks one of the two groups.
    static TNamePattern Parse(const QString& text);

    Kind kind() const { return kind_; }
    // The pattern as Parse reads it back.
    QString Text() const;
    // The title and artist a name (without its extension) gives, both
    // non-empty; nothing when the name does not match.
    std::optional<TNames> Match(const QString& name) const;

private:
    Kind kind_ = Kind::ArtistTitle;
    QRegularExpression expression_;
    QString source_;  // the expression as written
};

// A title or artist as the catalogue keeps it: composed Unicode (a name
// copied from another system may come decomposed), runs of blanks and
// underscores made one blank (the search splits words at blanks), trimmed.
QString CatalogueText(const QString& text);
