/*
 * Turns a configured pattern text into a TNamePattern and applies it to file names. Parse checks
 * the four fixed names in kNamedKinds first, then a "regex:" text, which it compiles anchored and
 * which must have both the title and the artist group. Text maps the kind back through the same
 * table. Match either splits the name at " - " or runs the expression, passes every result through
 * CatalogueText, and answers nothing unless both names come out non-empty.
 */
#include "library/namepattern.h"

#include <QStringList>
#include <stdexcept>

namespace {

const QString kExpressionPrefix = QStringLiteral("regex:");

struct TNamedKind {
    TNamePattern::Kind kind;
    const char* name;
};
// Shared by Parse and Text, so a fixed pattern reads back exactly as the table spells it, whatever
// case the admin wrote.
constexpr TNamedKind kNamedKinds[] = {
    {TNamePattern::Kind::ArtistTitle, "Artist - Title"},
    {TNamePattern::Kind::TitleArtist, "Title - Artist"},
    {TNamePattern::Kind::IdArtistTitle, "ID - Artist - Title"},
    {TNamePattern::Kind::Tags, "Tags"},
};

// The parts from index from up to, but not including, to, joined again with " - ". For "A - B - C"
// with from 1 and to 3 this gives "B - C", so a title that itself holds the separator survives.
QString JoinParts(const QStringList& parts, qsizetype from, qsizetype to) {
    return CatalogueText(parts.mid(from, to - from).join(QStringLiteral(" - ")));
}

}  // namespace

QString CatalogueText(const QString& text) {
    QString composed = text.normalized(QString::NormalizationForm_C);
    composed.replace(u'_', u' ');
    return composed.simplified();
}

TNamePattern TNamePattern::Parse(const QString& text) {
    TNamePattern pattern;
    for (const TNamedKind& named : kNamedKinds) {
        // Only the fixed names are compared trimmed; the "regex:" prefix below is looked for in
        // the untrimmed text.
        if (text.trimmed().compare(QLatin1String(named.name), Qt::CaseInsensitive) == 0) {
            pattern.kind_ = named.kind;
            return pattern;
        }
    }
    if (!text.startsWith(kExpressionPrefix)) {
        throw std::invalid_argument(
            "the name pattern \"" + text.toStdString() +
            "\" is none of \"Artist - Title\", \"Title - Artist\", \"ID - Artist - Title\", "
            "\"Tags\" or \"regex:\" followed by an expression");
    }
    pattern.kind_ = Kind::Expression;
    pattern.source_ = text.mid(kExpressionPrefix.size());
    // anchoredPattern makes the expression match the whole name, never just a piece of it.
    pattern.expression_.setPattern(
        QRegularExpression::anchoredPattern(text.mid(kExpressionPrefix.size())));
    if (!pattern.expression_.isValid()) {
        throw std::invalid_argument("the name pattern's expression does not compile: " +
                                    pattern.expression_.errorString().toStdString() +
                                    " at offset " +
                                    std::to_string(pattern.expression_.patternErrorOffset()));
    }
    const QStringList groups = pattern.expression_.namedCaptureGroups();
    if (!groups.contains(QStringLiteral("title")) || !groups.contains(QStringLiteral("artist"))) {
        throw std::invalid_argument(
            "the name pattern's expression needs the named groups (?<title>...) and "
            "(?<artist>...)");
    }
    return pattern;
}

QString TNamePattern::Text() const {
    for (const TNamedKind& named : kNamedKinds) {
        if (named.kind == kind_) {
            return QLatin1String(named.name);
        }
    }
    return kExpressionPrefix + source_;
}

std::optional<TNamePattern::TNames> TNamePattern::Match(const QString& name) const {
    TNames names;
    if (kind_ == Kind::Tags) {
        return std::nullopt;
    }
    if (kind_ == Kind::Expression) {
        const QRegularExpressionMatch match = expression_.match(name);
        if (!match.hasMatch()) {
            return std::nullopt;
        }
        names = {CatalogueText(match.captured(QStringLiteral("title"))),
                 CatalogueText(match.captured(QStringLiteral("artist")))};
    } else {
        // Example: "Queen - Bohemian Rhapsody" under ArtistTitle gives artist "Queen" and title
        // "Bohemian Rhapsody". A name such as "A-B", with no blanks around the dash, stays one
        // part and matches none of the three kinds.
        const QStringList parts = name.split(QStringLiteral(" - "));
        const qsizetype count = parts.size();
        switch (kind_) {
            case Kind::ArtistTitle:
                if (count < 2) {
                    return std::nullopt;
                }
                names = {JoinParts(parts, 1, count), CatalogueText(parts[0])};
                break;
            case Kind::TitleArtist:
                if (count < 2) {
                    return std::nullopt;
                }
                names = {JoinParts(parts, 0, count - 1), CatalogueText(parts[count - 1])};
                break;
            case Kind::IdArtistTitle: {
                const QString id = parts[0].trimmed();
                // The number is one part with no blank inside it. So "0815 - A - B" gives artist
                // "A" and title "B", while "My Song - A - B" is refused.
                if (count < 3 || id.isEmpty() || id.contains(u' ')) {
                    return std::nullopt;
                }
                names = {JoinParts(parts, 2, count), CatalogueText(parts[1])};
                break;
            }
            default:
                return std::nullopt;
        }
    }
    // Catches parts that CatalogueText leaves empty, as in "Artist - " or "_ - Title", and an
    // expression group that matched nothing.
    if (names.title.isEmpty() || names.artist.isEmpty()) {
        return std::nullopt;
    }
    return names;
}
