/*
 * Serves the desk's JSON API and its web pages over cpp-httplib. Routes and LibraryRoutes build a
 * table where each route pairs a method, a whole-path regular expression, a mask of roles and a
 * handler, and the constructor registers every entry through Serve. For each request, Serve reads
 * the session cookie, looks up the session, applies the cross-site checks and parses the JSON body
 * for any non-GET method, then enforces the password-change rule and the role mask before calling
 * the handler. The field helpers and the handlers report a refusal by throwing, and Serve turns
 * DeskError, EDatabaseError and any other std::exception into a JSON error answer. Bind must come
 * before Run, and Stop ends Run.
 */
#include "desk/deskhttp.h"

#include <httplib.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <functional>
#include <optional>
#include <vector>

#include "app/dberror.h"
#include "desk/deskerror.h"
#include "desk/deskservice.h"
#include "desk/library.h"
#include "library/namepattern.h"

namespace {

// Login sets this cookie, logout clears it, and Serve reads it back through CookieValue on every
// route, including public ones.
constexpr const char* kSessionCookie = "lyrabox_desk_session";
// SessionJson hands the page the token as "csrf", and CrossSiteRefusal requires the same value in
// this header on every change made under a session.
constexpr const char* kCsrfHeader = "X-Desk-Token";
// Passed to set_payload_max_length, so the server refuses a larger body before any route runs.
constexpr size_t kLargestBody = 64 * 1024;

// Who may call a route.
enum Roles : unsigned {
    // Zero, so Serve tests a public route with equality rather than with a bit test.
    kPublic = 0,  // no session needed
    kDesk = 1,
    kKitchen = 2,
    kAdmin = 4,
    // A route's mask is ANDed with RoleBit of the account's role, so this mask admits any of the
    // three roles.
    kAnyStaff = kDesk | kKitchen | kAdmin,
    // When this bit is set, Serve skips both the must-change check and the role check: any valid
    // session is enough.
    kOwnAccount = 8,  // any session, even one whose password must change first
};

// Per-request state that Serve builds and hands to the handler. body stays an empty object for
// GET. session is filled only on routes that are not kPublic. token is the raw cookie value, which
// may be empty.
struct Call {
    const httplib::Request& request;
    httplib::Response& response;
    QJsonObject body;
    std::optional<StaffSession> session;
    QString token;

    // Dereferences the session, so it may only be called on routes that are not kPublic; on a
    // public route the session stays nullopt.
    const StaffAccount& Account() const { return session->account; }
    // Index 1 is the first capture group of the route's path expression; index 0 would be the
    // whole path.
    QString Match(size_t index) const {
        return QString::fromStdString(request.matches[index].str());
    }
    // The route expressions admit at most 18 digits, which always fit in qint64, so the conversion
    // cannot overflow here.
    qint64 Id(size_t index) const { return Match(index).toLongLong(); }
};

using Handler = std::function<QJsonValue(Call&)>;

// The handler's return value becomes the 200 answer. A handler that throws DeskError sets the
// status and the error code.
struct Route {
    const char* method;
    const char* path;  // a regular expression over the whole path
    unsigned roles;
    Handler handler;
};

// Builds the 400 "field_invalid" answer as "field: message", for example "minutes: between 1 and
// 1440". Serve catches it like any other DeskError.
[[noreturn]] void BadField(const QString& field, const QString& message) {
    DeskError error(400, QStringLiteral("field_invalid"),
                    QStringLiteral("%1: %2").arg(field, message));
    throw error;
}

// A text field: present, a string, trimmed length within 1..maxLength.
QString Text(const Call& call, const QString& field, int maxLength) {
    // A missing field reads as undefined, so an absent field and a non-string field are both
    // refused as "required".
    const QJsonValue value = call.body.value(field);
    if (!value.isString()) {
        BadField(field, QStringLiteral("required"));
    }
    // Surrounding whitespace is dropped, so "   " counts as empty and is refused.
    const QString text = value.toString().trimmed();
    if (text.isEmpty()) {
        BadField(field, QStringLiteral("required"));
    }
    // size() counts UTF-16 units, so a character outside the BMP uses two of the maxLength.
    if (text.size() > maxLength) {
        BadField(field, QStringLiteral("at most %1 characters").arg(maxLength));
    }
    // A name shows on one line of a console, a page and a receipt.
    for (const QChar c : text) {
        // Tabs and other Cc characters fall under Other_Control, while U+2028 and U+2029 are
        // tested one by one.
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator) {
            BadField(field, QStringLiteral("no line breaks or control characters"));
        }
    }
    return text;
}

// A whole number within minimum..maximum, given as a JSON number or as digits.
qint64 Whole(const Call& call, const QString& field, qint64 minimum, qint64 maximum) {
    // number stays 0 and ok stays false for a bool, null, object, array or missing field, so all
    // of these are refused.
    const QJsonValue value = call.body.value(field);
    qint64 number = 0;
    bool ok = false;
    if (value.isDouble()) {
        const double d = value.toDouble();
        // The ±1e15 bound keeps the double-to-qint64 cast defined and the value exact. Casting
        // back rejects fractions: 3.5 casts to 3, 3.0 differs from 3.5, and the value is refused.
        ok = d >= -1e15 && d <= 1e15 && d == static_cast<double>(static_cast<qint64>(d));
        number = ok ? static_cast<qint64>(d) : 0;
    } else if (value.isString()) {
        // Accepts an optional minus and up to 15 digits, so "007" gives 7, while "+7", "1e3" and
        // "3.0" are refused.
        static const QRegularExpression digits(QStringLiteral("^-?[0-9]{1,15}$"));
        ok = digits.match(value.toString().trimmed()).hasMatch();
        number = value.toString().trimmed().toLongLong();
    }
    if (!ok) {
        BadField(field, QStringLiteral("a whole number is needed"));
    }
    // The range is checked after the parse. For example, Positive with a maximum of 1440 refuses
    // 1441 with "between 1 and 1440".
    if (number < minimum || number > maximum) {
        BadField(field, QStringLiteral("between %1 and %2").arg(minimum).arg(maximum));
    }
    return number;
}

// The same rules as Whole, with 1 as the lowest allowed value.
qint64 Positive(const Call& call, const QString& field, qint64 maximum) {
    return Whole(call, field, 1, maximum);
}

// Only a JSON boolean is accepted: the string "true" and the number 1 are both refused.
bool Flag(const Call& call, const QString& field) {
    const QJsonValue value = call.body.value(field);
    if (!value.isBool()) {
        BadField(field, QStringLiteral("true or false"));
    }
    return value.toBool();
}

// A menu item's code as the consoles carry it: letters, digits, "-" and "_".
QString ItemCode(const QString& code) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-]{1,20}$"));
    if (!plain.match(code).hasMatch()) {
        BadField(QStringLiteral("id"), QStringLiteral("1 to 20 letters, digits, - or _"));
    }
    return code;
}

// An amount of money in cents, given as "150000", "150000.5" or "150000.50".
qint64 Money(const Call& call, const QString& field) {
    // Rejects a value that parses as zero or negative, in either form.
    const QJsonValue value = call.body.value(field);
    // A JSON number is printed rounded to two decimals, so 1500.5 becomes "1500.50". A negative
    // number prints with a "-", and the pattern below refuses it.
    const QString text =
        value.isDouble() ? QString::number(value.toDouble(), 'f', 2) : value.toString().trimmed();
    // Up to ten whole digits and one or two decimals; a comma, a sign or a third decimal is
    // refused.
    static const QRegularExpression amount(QStringLiteral("^([0-9]{1,10})(?:\\.([0-9]{1,2}))?$"));
    const QRegularExpressionMatch match = amount.match(text);
    if (!match.hasMatch()) {
        BadField(field, QStringLiteral("an amount such as 150000 or 150000.50 is needed"));
    }
    // "150000.5" gives 150000 × 100 + "50" = 15000050 cents, because the single decimal is padded
    // on the right. With no decimals the padded empty capture is "00". The largest value,
    // 9999999999.99, fits easily in qint64.
    const qint64 cents = match.captured(1).toLongLong() * 100 +
                         match.captured(2).leftJustified(2, QLatin1Char('0')).toLongLong();
    // "0" and "0.00" pass the pattern but give 0 cents, so they are refused here.
    if (cents <= 0) {
        BadField(field, QStringLiteral("must be more than 0"));
    }
    return cents;
}

// The page keeps "csrf" and sends it back in X-Desk-Token. The account fields let the page show
// the name and role, and show the password form first when must_change is true.
QJsonObject SessionJson(const StaffSession& session) {
    return QJsonObject{
        {QStringLiteral("account"),
         QJsonObject{{QStringLiteral("name"), session.account.name},
                     {QStringLiteral("role"), session.account.role},
                     {QStringLiteral("must_change"), session.account.mustChange}}},
        {QStringLiteral("csrf"), session.csrfToken},
    };
}

// Splits the Cookie header on ';', drops the leading spaces of each part and returns the rest of
// the first part that starts with "name=". For "a=1; lyrabox_desk_session=abc" this gives "abc".
// When the cookie is absent it returns an empty string.
std::string CookieValue(const httplib::Request& request, const std::string& name) {
    const std::string header = request.get_header_value("Cookie");
    size_t at = 0;
    while (at < header.size()) {
        size_t end = header.find(';', at);
        if (end == std::string::npos) {
            end = header.size();
        }
        std::string part = header.substr(at, end - at);
        const size_t start = part.find_first_not_of(' ');
        part = start == std::string::npos ? std::string() : part.substr(start);
        if (part.compare(0, name.size() + 1, name + "=") == 0) {
            return part.substr(name.size() + 1);
        }
        // Stepping past the ';' also ends the loop after the last part, since end + 1 then exceeds
        // the header's size.
        at = end + 1;
    }
    return {};
}

// Only arrays and objects are serialized; any other QJsonValue a handler returns goes out as "{}".
void Answer(httplib::Response& response, int status, const QJsonValue& body) {
    response.status = status;
    const QByteArray json =
        body.isArray()    ? QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact)
        : body.isObject() ? QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact)
                          : QByteArray("{}");
    // Answers carry sessions, tokens and new passwords, so no browser or proxy may keep a copy.
    response.set_header("Cache-Control", "no-store");
    response.set_content(json.toStdString(), "application/json; charset=utf-8");
}

// Every refusal has the same shape: "error" holds the code the pages translate, and "message"
// holds the English sentence.
void Refuse(httplib::Response& response, int status, const QString& code, const QString& message) {
    Answer(response, status,
           QJsonObject{{QStringLiteral("error"), code}, {QStringLiteral("message"), message}});
}

// A change must come from the desk's own pages: JSON (which a cross-site form
// cannot send without the browser asking first, and we never agree), from our
// own origin, and, once logged in, with the session's token in a header that
// only our pages know.
std::optional<QString> CrossSiteRefusal(const httplib::Request& request,
                                        const std::optional<StaffSession>& session,
                                        bool needsSession) {
    // rfind at position 0 is a prefix test, so "application/json; charset=utf-8" passes and
    // "text/plain" does not.
    const std::string type = request.get_header_value("Content-Type");
    if (type.rfind("application/json", 0) != 0) {
        return QStringLiteral("A change is sent as application/json");
    }
    const std::string origin = request.get_header_value("Origin");
    if (!origin.empty() && origin != "http://" + request.get_header_value("Host")) {
        return QStringLiteral("A change from another site is refused");
    }
    // Only the value "cross-site" is refused; "same-origin", "same-site" and an absent header
    // pass.
    if (request.get_header_value("Sec-Fetch-Site") == "cross-site") {
        return QStringLiteral("A change from another site is refused");
    }
    // Login is public and has no session yet, so it skips this check. Any other change needs the
    // header, and a missing header reads as an empty string that differs from the token.
    if (needsSession && session &&
        QString::fromStdString(request.get_header_value(kCsrfHeader)) != session->csrfToken) {
        return QStringLiteral("The page's token is missing or old: reload the page");
    }
    return std::nullopt;
}

// The song library's import, refused where the settings name no library folder.
DeskLibrary& Library(DeskLibrary* library) {
    // A null library pointer turns every library route that needs files into a 503 "library_off"
    // answer.
    if (library == nullptr) {
        throw DeskError(503, QStringLiteral("library_off"),
                        QStringLiteral("The song library is not set up: name its folder in the "
                                       "desk's settings ([Library] Folder)"));
    }
    return *library;
}

// What an import was asked to read, for the audit: "pattern: folder" each.
QString SourcesText(const QJsonObject& body) {
    // A missing "sources" array gives an empty string, and an entry that is not an object adds ":
    // " with both names empty.
    QStringList sources;
    for (const QJsonValue& source : body.value(QStringLiteral("sources")).toArray()) {
        sources << source.toObject().value(QStringLiteral("pattern")).toString() +
                       QStringLiteral(": ") +
                       source.toObject().value(QStringLiteral("folder")).toString();
    }
    return sources.join(QStringLiteral("; "));
}

// A title, artist or group name as the catalogue keeps it (composed, blanks
// made one), within the column's length in characters, not UTF-16 units.
QString CatalogueField(const Call& call, const QString& field, int columnLength) {
    // Text allows four UTF-16 units per character before CatalogueText runs, and the real limit is
    // then counted in code points. A 150-character title made only of non-BMP characters is 300
    // units, well within the first limit, and counts as exactly 150.
    const QString text = CatalogueText(Text(call, field, 4 * columnLength));
    // Checked again on what CatalogueText returns, because Text only checked the text before it.
    if (text.isEmpty()) {
        BadField(field, QStringLiteral("required"));
    }
    if (text.toUcs4().size() > columnLength) {
        BadField(field, QStringLiteral("at most %1 characters").arg(columnLength));
    }
    return text;
}

// Every route here is admin-only. The service is captured by reference and the library pointer by
// value, and each use of the library goes through Library() first.
std::vector<Route> LibraryRoutes(DeskService& service, DeskLibrary* library) {
    const auto ok = QJsonObject{{QStringLiteral("ok"), true}};
    return {
        {"GET", "/api/library/songs", kAdmin,
         [&service](Call& call) -> QJsonValue {
             // An absent "q" reads as an empty string, which is passed to SearchSongs unchanged,
             // with at most 100 results asked for.
             const QString words = QString::fromStdString(call.request.get_param_value("q"));
             if (words.size() > 200) {
                 BadField(QStringLiteral("q"), QStringLiteral("at most 200 characters"));
             }
             return service.SearchSongs(words, 100);
         }},
        {"POST", R"(/api/library/songs/(\d{1,9}))", kAdmin,
         [&service, ok](Call& call) -> QJsonValue {
             TSongChange change;
             // 150 is the column length in characters that CatalogueField enforces on the title
             // and artist.
             change.title = CatalogueField(call, QStringLiteral("title"), 150);
             change.artist = CatalogueField(call, QStringLiteral("artist"), 150);
             // The upper bound 2000000000 keeps the cast to int within range; 0 is allowed here.
             change.group = static_cast<int>(Whole(call, QStringLiteral("group"), 0, 2000000000));
             change.hits = Flag(call, QStringLiteral("hits"));
             change.isNew = Flag(call, QStringLiteral("new"));
             change.hd = Flag(call, QStringLiteral("hd"));
             // The path admits at most nine digits, so the id always fits in int.
             service.UpdateSong(call.Account(), static_cast<int>(call.Id(1)), change);
             return ok;
         }},
        {"POST", R"(/api/library/songs/(\d{1,9})/remove)", kAdmin,
         [&service, library](Call& call) -> QJsonValue {
             // The library must be known first: a song is never removed
             // with its file left behind.
             DeskLibrary& songs = Library(library);
             const int id = static_cast<int>(call.Id(1));
             // The catalogue row goes first and its files after it, so a refusal from RemoveSong
             // leaves the files in place.
             const int entries = service.RemoveSong(call.Account(), id);
             QJsonArray files;
             for (const QString& name : songs.RemoveFiles(id)) {
                 files.append(name);
             }
             return QJsonObject{{QStringLiteral("playlist_entries"), entries},
                                {QStringLiteral("files"), files}};
         }},
        {"GET", "/api/library/report", kAdmin,
         [&service, library](Call&) -> QJsonValue {
             // byId maps a song number to its file name, and strays lists files whose names tie to
             // no number.
             const DeskLibrary::TFiles files = Library(library).Files();
             QSet<int> withFile;
             for (auto it = files.byId.cbegin(); it != files.byId.cend(); ++it) {
                 withFile.insert(it.key());
             }
             // The report's "unknown_ids" holds the numbers in withFile that no song has. It is
             // taken out and replaced below by "files_without_song".
             QJsonObject report = service.LibraryReport(withFile, 100);
             // Files no song owns: a song's number that is no song, or a name
             // that is no song's.
             QStringList orphans;
             for (const QJsonValue& id : report.take(QStringLiteral("unknown_ids")).toArray()) {
                 // byId.value gives an empty string for a number it does not hold.
                 orphans << files.byId.value(id.toInt());
             }
             orphans << files.strays;
             QJsonArray names;
             // At most 100 names are listed, but "count" reports every orphan.
             for (const QString& name : orphans.mid(0, 100)) {
                 names.append(name);
             }
             report.insert(QStringLiteral("files_without_song"),
                           QJsonObject{{QStringLiteral("count"), static_cast<int>(orphans.size())},
                                       {QStringLiteral("files"), names}});
             return report;
         }},
        {"POST", "/api/library/groups", kAdmin,
         [&service](Call& call) -> QJsonValue {
             // SaveGroup with nullopt creates a group, and its answer is the new id.
             const QString name = CatalogueField(call, QStringLiteral("name"), 40);
             const int order = static_cast<int>(Whole(call, QStringLiteral("order"), 0, 9999));
             return QJsonObject{{QStringLiteral("id"),
                                 service.SaveGroup(call.Account(), std::nullopt, name, order)}};
         }},
        {"POST", R"(/api/library/groups/(\d{1,9}))", kAdmin,
         [&service](Call& call) -> QJsonValue {
             // The same checks as creation, with the id from the path, so the group with that
             // number is saved.
             const QString name = CatalogueField(call, QStringLiteral("name"), 40);
             const int order = static_cast<int>(Whole(call, QStringLiteral("order"), 0, 9999));
             return QJsonObject{
                 {QStringLiteral("id"),
                  service.SaveGroup(call.Account(), static_cast<int>(call.Id(1)), name, order)}};
         }},
        {"POST", R"(/api/library/groups/(\d{1,9})/remove)", kAdmin,
         [&service, ok](Call& call) -> QJsonValue {
             service.RemoveGroup(call.Account(), static_cast<int>(call.Id(1)));
             return ok;
         }},
        {"GET", "/api/library", kAdmin,
         [&service, library](Call&) -> QJsonValue {
             // Library(library) runs before library->Places() below, so the pointer is known to be
             // non-null by the time it is dereferenced.
             QJsonObject overview = service.LibraryOverview();
             QJsonArray roots;
             for (const QString& root : Library(library).Places().importRoots) {
                 roots.append(root);
             }
             overview.insert(QStringLiteral("folder"), library->Places().libraryFolder);
             overview.insert(QStringLiteral("roots"), roots);
             return overview;
         }},
        {"GET", "/api/library/folders", kAdmin,
         [library](Call& call) -> QJsonValue {
             // An absent "path" parameter reads as an empty string and is passed to Folders
             // unchanged.
             return Library(library).Folders(
                 QString::fromStdString(call.request.get_param_value("path")));
         }},
        {"GET", "/api/library/import", kAdmin,
         [library](Call&) -> QJsonValue { return Library(library).State(); }},
        {"POST", "/api/library/dry-run", kAdmin,
         [library, ok](Call& call) -> QJsonValue {
             // Returns only "ok"; the page follows the progress through GET /api/library/import.
             Library(library).DryRun(call.Account(), call.body);
             return ok;
         }},
        {"POST", "/api/library/import", kAdmin,
         [&service, library, ok](Call& call) -> QJsonValue {
             // Start runs before the audit line, so a Start that throws leaves no audit entry.
             Library(library).Start(call.Account(), call.body);
             service.RecordInAudit(call.Account(), QStringLiteral("library_import"),
                                   QStringLiteral("songs"), SourcesText(call.body));
             return ok;
         }},
        {"POST", R"(/api/library/imports/(\d{1,9})/resume)", kAdmin,
         [&service, library, ok](Call& call) -> QJsonValue {
             // Resume runs before the audit line, as with Start.
             Library(library).Resume(call.Account(), call.Id(1));
             service.RecordInAudit(call.Account(), QStringLiteral("library_resume"),
                                   QStringLiteral("import %1").arg(call.Id(1)), QString());
             return ok;
         }},
        {"POST", "/api/library/stop", kAdmin,
         [&service, library, ok](Call& call) -> QJsonValue {
             // The state is read before Stop, so the phase before stopping decides whether an
             // audit line is written. Stopping when nothing is running writes none.
             const QJsonObject state = Library(library).State();
             Library(library).Stop();
             if (state.value(QStringLiteral("phase")).toString() == QLatin1String("running")) {
                 service.RecordInAudit(
                     call.Account(), QStringLiteral("library_stop"),
                     // An import stopped while it still reads the files has no
                     // record yet, so no number.
                     state.value(QStringLiteral("dry_run")).toBool() ? QStringLiteral("dry run")
                     : state.value(QStringLiteral("import_id")).toInt() > 0
                         ? QStringLiteral("import %1")
                               .arg(state.value(QStringLiteral("import_id")).toInt())
                         : QStringLiteral("import"),
                     QString());
             }
             return ok;
         }},
    };
}

// The staff routes: login and session handling, the room board and bookings, orders, calls,
// requests, stations, accounts, the menu and the audit.
std::vector<Route> Routes(DeskService& service) {
    const auto ok = QJsonObject{{QStringLiteral("ok"), true}};
    return {
        {"POST", "/api/login", kPublic,
         [&service](Call& call) -> QJsonValue {
             // A non-string name or password reads as an empty string.
             const QJsonValue name = call.body.value(QStringLiteral("name"));
             const QJsonValue password = call.body.value(QStringLiteral("password"));
             const LoginResult result = service.Login(name.toString(), password.toString());
             // The session cookie lasts 12 hours (43200 seconds), is hidden from page scripts and
             // is not sent on cross-site requests.
             call.response.set_header(
                 "Set-Cookie", std::string(kSessionCookie) + "=" + result.token.toStdString() +
                                   "; HttpOnly; SameSite=Strict; Path=/; Max-Age=43200");
             return SessionJson(result.session);
         }},
        {"POST", "/api/logout", kOwnAccount,
         [&service, ok](Call& call) -> QJsonValue {
             // Ends the session named by the cookie, then overwrites the cookie with an empty
             // value and Max-Age=0 so the browser drops it.
             service.Logout(call.token);
             call.response.set_header(
                 "Set-Cookie",
                 std::string(kSessionCookie) + "=; HttpOnly; SameSite=Strict; Path=/; Max-Age=0");
             return ok;
         }},
        {"GET", "/api/session", kOwnAccount,
         [](Call& call) -> QJsonValue { return SessionJson(*call.session); }},
        {"POST", "/api/password", kOwnAccount,
         [&service, ok](Call& call) -> QJsonValue {
             // kOwnAccount lets an account that must change its password reach this route, which
             // the other staff routes refuse.
             service.ChangePassword(call.Account(),
                                    call.body.value(QStringLiteral("old")).toString(),
                                    call.body.value(QStringLiteral("new")).toString());
             return ok;
         }},
        {"GET", "/api/version", kAnyStaff,
         [&service](Call&) -> QJsonValue {
             return QJsonObject{{QStringLiteral("version"), service.Version()}};
         }},
        {"GET", "/api/board", kDesk | kAdmin,
         [&service](Call&) -> QJsonValue { return service.Board(true); }},
        {"POST", R"(/api/rooms/(\d{1,9})/checkin)", kDesk | kAdmin,
         [&service](Call& call) -> QJsonValue {
             // The guest's name is up to 60 characters, and the stay is from 1 to 1440 minutes,
             // one day at most.
             const QString guest = Text(call, QStringLiteral("guest"), 60);
             const int minutes =
                 static_cast<int>(Positive(call, QStringLiteral("minutes"), 24 * 60));
             return service.CheckIn(call.Account(), call.Id(1), guest, minutes);
         }},
        {"POST", R"(/api/bookings/(\d{1,18})/extend)", kDesk | kAdmin,
         [&service](Call& call) -> QJsonValue {
             const int minutes =
                 static_cast<int>(Positive(call, QStringLiteral("minutes"), 24 * 60));
             // Extend takes the same 1 to 1440 minutes as check-in.
             return service.Extend(call.Account(), call.Id(1), minutes);
         }},
        {"POST", R"(/api/bookings/(\d{1,18})/end)", kDesk | kAdmin,
         [&service](Call& call) -> QJsonValue { return service.End(call.Account(), call.Id(1)); }},
        {"POST", R"(/api/rooms/(\d{1,18})/end)", kDesk | kAdmin,
         [&service](Call& call) -> QJsonValue {
             return service.EndRoom(call.Account(), call.Id(1));
         }},
        {"GET", R"(/api/bookings/(\d{1,18})/bill)", kDesk | kAdmin,
         [&service](Call& call) -> QJsonValue { return service.Bill(call.Id(1)); }},
        {"POST", R"(/api/rooms/(\d{1,9})/rate)", kAdmin,
         [&service, ok](Call& call) -> QJsonValue {
             // The rate is passed in cents, for example 150000.50 becomes 15000050.
             service.SetRate(call.Account(), call.Id(1), Money(call, QStringLiteral("rate")));
             return ok;
         }},
        {"GET", "/api/orders", kAnyStaff,
         [&service](Call& call) -> QJsonValue {
             const std::string station = call.request.get_param_value("station");
             // An empty or absent station is allowed and is passed on as an empty string.
             if (!station.empty() && station != "kitchen" && station != "bar") {
                 BadField(QStringLiteral("station"), QStringLiteral("kitchen or bar"));
             }
             return service.Orders(QString::fromStdString(station));
         }},
        {"POST", R"(/api/orders/([A-Za-z0-9]{1,12})/state)", kAnyStaff,
         [&service, ok](Call& call) -> QJsonValue {
             // The order code comes from the path (1 to 12 letters or digits), and both state
             // names are plain Text fields of up to 20 characters.
             service.MoveOrder(call.Account(), call.Match(1),
                               Text(call, QStringLiteral("from"), 20),
                               Text(call, QStringLiteral("to"), 20));
             return ok;
         }},
        {"GET", "/api/calls", kAnyStaff,
         [&service](Call&) -> QJsonValue { return service.Calls(); }},
        {"POST", R"(/api/calls/(\d{1,18})/answer)", kAnyStaff,
         [&service, ok](Call& call) -> QJsonValue {
             service.AnswerCall(call.Account(), call.Id(1));
             return ok;
         }},
        {"GET", "/api/requests", kDesk | kAdmin,
         [&service](Call&) -> QJsonValue { return service.Requests(); }},
        {"POST", R"(/api/requests/(\d{1,18})/done)", kDesk | kAdmin,
         [&service, ok](Call& call) -> QJsonValue {
             service.MarkRequestDone(call.Account(), call.Id(1));
             return ok;
         }},
        {"GET", "/api/stations", kAdmin,
         [&service](Call&) -> QJsonValue { return service.Stations(); }},
        {"POST", R"(/api/stations/(\d{1,9}))", kAdmin,
         [&service, ok](Call& call) -> QJsonValue {
             service.SetStation(call.Account(), call.Id(1),
                                Text(call, QStringLiteral("station"), 20));
             return ok;
         }},
        {"GET", "/api/accounts", kAdmin,
         [&service](Call&) -> QJsonValue { return service.Accounts(); }},
        {"POST", "/api/accounts", kAdmin,
         [&service](Call& call) -> QJsonValue {
             const QString name = Text(call, QStringLiteral("name"), 50);
             // The password that CreateAccount returns is sent back once in this answer alongside
             // the name.
             const QString password = service.CreateAccount(call.Account(), name,
                                                            Text(call, QStringLiteral("role"), 20));
             return QJsonObject{{QStringLiteral("name"), name},
                                {QStringLiteral("password"), password}};
         }},
        {"POST", R"(/api/accounts/(\d{1,9})/reset)", kAdmin,
         [&service](Call& call) -> QJsonValue {
             // The new password ResetPassword returns is sent back in the answer.
             return QJsonObject{
                 {QStringLiteral("password"), service.ResetPassword(call.Account(), call.Id(1))}};
         }},
        {"GET", "/api/menu", kAdmin, [&service](Call&) -> QJsonValue { return service.Menu(); }},
        {"POST", "/api/menu/categories", kAdmin,
         [&service](Call& call) -> QJsonValue {
             // Categories use the same name and order rules as groups: up to 50 characters, and an
             // order from 0 to 9999.
             const QString name = Text(call, QStringLiteral("name"), 50);
             const int order = static_cast<int>(Whole(call, QStringLiteral("order"), 0, 9999));
             return QJsonObject{{QStringLiteral("id"),
                                 service.SaveCategory(call.Account(), std::nullopt, name, order)}};
         }},
        {"POST", R"(/api/menu/categories/(\d{1,9}))", kAdmin,
         [&service](Call& call) -> QJsonValue {
             const QString name = Text(call, QStringLiteral("name"), 50);
             const int order = static_cast<int>(Whole(call, QStringLiteral("order"), 0, 9999));
             return QJsonObject{{QStringLiteral("id"),
                                 service.SaveCategory(call.Account(), call.Id(1), name, order)}};
         }},
        {"POST", "/api/menu/items", kAdmin,
         [&service, ok](Call& call) -> QJsonValue {
             // Creation passes true and takes the code from the body; the update route below
             // passes false and takes the code from the path.
             const QString id = ItemCode(Text(call, QStringLiteral("id"), 20));
             const qint64 category = Positive(call, QStringLiteral("category"), 999999999);
             const QString name = Text(call, QStringLiteral("name"), 100);
             const qint64 price = Money(call, QStringLiteral("price"));
             service.SaveItem(call.Account(), id, true, category, name, price,
                              Flag(call, QStringLiteral("available")));
             return ok;
         }},
        {"POST", R"(/api/menu/items/([A-Za-z0-9_-]{1,20}))", kAdmin,
         [&service, ok](Call& call) -> QJsonValue {
             const qint64 category = Positive(call, QStringLiteral("category"), 999999999);
             const QString name = Text(call, QStringLiteral("name"), 100);
             const qint64 price = Money(call, QStringLiteral("price"));
             service.SaveItem(call.Account(), call.Match(1), false, category, name, price,
                              Flag(call, QStringLiteral("available")));
             return ok;
         }},
        {"GET", "/api/audit", kAdmin,
         [&service](Call&) -> QJsonValue { return service.Audit(200); }},
    };
}

// An unknown role gives 0, and 0 ANDed with any mask is zero, so such an account is refused on
// every role-checked route.
unsigned RoleBit(const QString& role) {
    if (role == QLatin1String("desk"))
        return kDesk;
    if (role == QLatin1String("kitchen"))
        return kKitchen;
    if (role == QLatin1String("admin"))
        return kAdmin;
    return 0;
}

// The checks run in a fixed order: session, then cross-site and body, then must-change, then role,
// then the handler. Each refusal answers and returns before the next step.
void Serve(DeskService& service, const Route& route, const httplib::Request& request,
           httplib::Response& response) {
    try {
        Call call{request, response, {}, std::nullopt, {}};
        // Read on public routes too; it stays empty when no cookie was sent.
        call.token = QString::fromStdString(CookieValue(request, kSessionCookie));
        if (route.roles != kPublic) {
            // An empty or unknown token gives no session, which is answered with 401 here.
            call.session = service.SessionFor(call.token);
            if (!call.session) {
                Refuse(response, 401, QStringLiteral("login_required"),
                       QStringLiteral("Please log in"));
                return;
            }
        }
        // Any method other than GET counts as a change, even though only GET and POST are
        // registered.
        const bool change = std::string(route.method) != "GET";
        if (change) {
            if (const auto refusal =
                    CrossSiteRefusal(request, call.session, route.roles != kPublic)) {
                Refuse(response, 403, QStringLiteral("cross_site"), *refusal);
                return;
            }
            QJsonParseError error{};
            // An empty body is read as "{}", so a POST route without fields may be sent with no
            // body.
            const QJsonDocument document = QJsonDocument::fromJson(
                QByteArray::fromStdString(request.body.empty() ? std::string("{}") : request.body),
                &error);
            // Invalid JSON, an array or a scalar at the top level is refused with 400.
            if (error.error != QJsonParseError::NoError || !document.isObject()) {
                Refuse(response, 400, QStringLiteral("bad_json"),
                       QStringLiteral("The request's body is not a JSON object"));
                return;
            }
            call.body = document.object();
        }
        // Public and kOwnAccount routes skip both of the following checks.
        if (route.roles != kPublic && !(route.roles & kOwnAccount)) {
            // This check comes before the role check, so an account with a temporary password gets
            // "password_change_required" rather than "forbidden".
            if (call.Account().mustChange) {
                Refuse(response, 403, QStringLiteral("password_change_required"),
                       QStringLiteral("Choose your own password first"));
                return;
            }
            if (!(route.roles & RoleBit(call.Account().role))) {
                Refuse(response, 403, QStringLiteral("forbidden"),
                       QStringLiteral("Your account may not do this"));
                return;
            }
        }
        Answer(response, 200, route.handler(call));
    } catch (const DeskError& error) {
        // The handler's status and code pass through as they are, with the exception's text as the
        // message.
        Refuse(response, error.Status(), error.Code(), QString::fromUtf8(error.what()));
    } catch (const EDatabaseError& error) {
        // Any database failure becomes a 503 answer that carries the server's message.
        Refuse(
            response, 503, QStringLiteral("database"),
            QStringLiteral("The database did not answer: %1").arg(QString::fromUtf8(error.what())));
    } catch (const std::exception& error) {
        // Any other exception becomes a 500 answer that carries its own text.
        Refuse(response, 500, QStringLiteral("internal"), QString::fromUtf8(error.what()));
    }
}

}  // namespace

// The service is captured by reference in every handler, so it must outlive the server.
DeskHttpServer::DeskHttpServer(DeskService& service, const QString& webRoot, DeskLibrary* library)
    : server_(std::make_unique<httplib::Server>()) {
    httplib::Server& server = *server_;
    // A kept-alive connection holds its worker while it waits for the next
    // request: every open page polling each second would hold one for good, and
    // the ninth page would wait seconds. Each connection carries one request.
    server.new_task_queue = [] { return new httplib::ThreadPool(16); };
    server.set_keep_alive_max_count(1);
    // Headers and body go out at once, not 40 ms apart.
    server.set_tcp_nodelay(true);
    // The limit applies to every request, pages included.
    server.set_payload_max_length(kLargestBody);
    // Sent on every answer, including the static pages from webRoot: no MIME sniffing, no framing,
    // no referrer, and content only from the desk itself.
    server.set_default_headers({
        {"X-Content-Type-Options", "nosniff"},
        {"X-Frame-Options", "DENY"},
        {"Referrer-Policy", "no-referrer"},
        {"Content-Security-Policy",
         "default-src 'self'; img-src 'self' data:; media-src 'self' data:; frame-ancestors "
         "'none'"},
    });
    // The library routes are appended after the staff routes, so the staff routes are registered
    // first.
    std::vector<Route> routes = Routes(service);
    for (Route& route : LibraryRoutes(service, library)) {
        routes.push_back(std::move(route));
    }
    for (const Route& route : routes) {
        // The route is captured by value, so the handler keeps its own copy after the local vector
        // is gone.
        auto handler = [&service, route](const httplib::Request& request,
                                         httplib::Response& response) {
            Serve(service, route, request, response);
        };
        const std::string method = route.method;
        // Any route whose method is not "GET" is registered as a POST.
        if (method == "GET") {
            server.Get(route.path, handler);
        } else {
            server.Post(route.path, handler);
        }
    }
    // Any other path under /api/ is no route; everything else is a page.
    server.Get(R"(/api/.*)", [](const httplib::Request&, httplib::Response& response) {
        Refuse(response, 404, QStringLiteral("no_route"), QStringLiteral("No such route"));
    });
    // Paths that are not API routes are served as files from webRoot.
    server.set_mount_point("/", webRoot.toStdString());
}

DeskHttpServer::~DeskHttpServer() = default;

// Port 0 asks the system to choose a port, and the chosen port is returned. A fixed port is
// returned on success, and -1 when binding fails.
int DeskHttpServer::Bind(const QString& host, int port) {
    if (port == 0) {
        return server_->bind_to_any_port(host.toStdString());
    }
    return server_->bind_to_port(host.toStdString(), port) ? port : -1;
}

bool DeskHttpServer::Run() {
    // Blocks while serving requests and returns after Stop. It needs Bind to have succeeded first.
    return server_->listen_after_bind();
}

void DeskHttpServer::Stop() {
    // Makes a blocked Run return.
    server_->stop();
}
