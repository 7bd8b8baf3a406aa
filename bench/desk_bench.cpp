// The desk under its pages' polling while the consoles work: one private
// MariaDB, the desk's service and HTTP server in this process on 127.0.0.1,
// consoles as threads sending the console's own statements, and pollers as
// threads doing what an open page does (every second GET /api/version, and on a
// new version the page's data: the board with its calls and requests, or the
// kitchen's orders with the calls).
//
// Two phases of the same length: the consoles alone, then the consoles with the
// pollers. The summary: the desk's answers (median, 99th percentile) by route;
// the database cost of one poll (statements and rows read by the desk's
// account, from the server's user statistics); the consoles' statement times in
// both phases and their slowdown. Targets: the desk's p99 under 50 ms, the
// consoles' p50 and p99 at most 10 % slower.
//
//   bench_desk [--seconds=N] [--consoles=N] [--pollers=N] [--songs=N] [--keep_catalogue]
#include <httplib.h>

#include <QApplication>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <map>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/sqltext.h"
#include "bench/benchoptions.h"
#include "bench/benchserver.h"
#include "bench/benchstats.h"
#include "console/ordersubmission.h"
#include "console/uplayer.h"
#include "desk/deskhttp.h"
#include "desk/deskservice.h"
#include "desk/secrets.h"

namespace {

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;

// The desk's 99th-percentile answer must stay under 50 ms; the consoles' median and p99 with pages
// polling may be at most 1.10 times their values alone.
constexpr double kDeskTargetMs = 50;
constexpr double kSlowdownTarget = 1.10;
// Console i uses room id 801 + i, so with at most 99 consoles the ids run from 801 to 899.
constexpr int kFirstRoom = 801;

struct Options {
    int seconds = 60;
    int consoles = 20;
    int pollers = 50;
    int songs = 100000;
    bool keepCatalogue = false;
};

// Milliseconds by what was timed, and failures by message.
struct Figures {
    std::map<std::string, std::vector<double>> ms;
    std::map<std::string, long> errors;

    // Merges by key: timings of the same kind are appended and error counts summed, so every
    // thread's figures pool into one table.
    void Add(const Figures& other) {
        for (const auto& [kind, values] : other.ms) {
            ms[kind].insert(ms[kind].end(), values.begin(), values.end());
        }
        for (const auto& [message, count] : other.errors) {
            errors[message] += count;
        }
    }
};

QString RoomName(int index) {
    // Index 0 gives "DESK 01": the number is one-based and padded to two digits, which is enough
    // because consoles are capped at 99.
    return QStringLiteral("DESK %1").arg(index + 1, 2, 10, QLatin1Char('0'));
}

// Each connection goes over TCP to the server's port with the given account, unlike the
// administrator's socket connection; name must be unique among open connections.
QSqlDatabase Open(const QString& name, const QString& user, const QString& password,
                  const TBenchServer& server, const QString& database) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
    db.setHostName(QStringLiteral("127.0.0.1"));
    db.setPort(server.Port());
    db.setUserName(user);
    db.setPassword(password);
    db.setDatabaseName(database);
    if (!db.open()) {
        throw std::runtime_error(name.toStdString() + ": " + db.lastError().text().toStdString());
    }
    return db;
}

// One console: the statements the console sends at a guest's pace, each timed
// on its own connections (songs and transaction) as the console's are.
class TConsole {
public:
    // Both connections are opened here, on the thread that builds the console, and then used only
    // by the thread that calls Run; seed 1000 + index gives each console its own pace, the same on
    // every run.
    TConsole(int index, int phase, const QMap<QString, QString>& account,
             const TBenchServer& server)
        : index_(index), room_(RoomName(index)), random_(1000 + index) {
        const QString user = account.value(QStringLiteral("LYRABOX_DB_USER"));
        const QString password = account.value(QStringLiteral("LYRABOX_DB_PASSWORD"));
        songs_ = Open(QStringLiteral("console-songs-%1-%2").arg(phase).arg(index), user, password,
                      server, TBenchServer::SongsDatabase());
        transaksi_ = Open(QStringLiteral("console-transaksi-%1-%2").arg(phase).arg(index), user,
                          password, server, QStringLiteral("bench_transaksi"));
    }

    // Until `end`: a search key every 0.2 to 0.6 s; the booking clock's re-read
    // every 9 s; a playlist change every 3 to 6 s; an order every 20 to 60 s;
    // a service call every 30 to 90 s.
    void Run(Clock::time_point end) {
        // Each timer starts at a random offset so that the consoles do not fire in step; e.g. the
        // first order comes between 5 and 60 s in.
        const Clock::time_point start = Clock::now();
        Clock::time_point clock = start + Ms(Uniform(0, 9000));
        Clock::time_point playlist = start + Ms(Uniform(1000, 6000));
        Clock::time_point order = start + Ms(Uniform(5000, 60000));
        Clock::time_point call = start + Ms(Uniform(10000, 90000));
        while (Clock::now() < end) {
            // Each pass is one keystroke's search; the other timers are checked only after it, so
            // they may fire up to one pass late.
            std::this_thread::sleep_for(Ms(Uniform(200, 600)));
            Search();
            const Clock::time_point now = Clock::now();
            if (now >= clock) {
                Statement(songs_, QStringLiteral("clock re-read (CekRoom_id)"),
                          QStringLiteral("CALL CekRoom_id(%1)").arg(kFirstRoom + index_));
                // Rescheduled from now rather than from the due time, so a late statement also
                // delays the next one.
                clock = now + Ms(9000);
            }
            if (now >= playlist) {
                Statement(songs_, QStringLiteral("SavePlaylist"),
                          QStringLiteral("CALL ") +
                              sqltext::CallText(
                                  QStringLiteral("SavePlaylist"),
                                  {qint64{Uniform(1, 1000)}, room_, Tfplayer::RandomCode(6)}));
                Statement(songs_, QStringLiteral("ListPlayList"),
                          QStringLiteral("CALL ListPlayList(%1)").arg(sqltext::QuotedStr(room_)));
                playlist = now + Ms(Uniform(3000, 6000));
            }
            if (now >= order) {
                Order();
                order = now + Ms(Uniform(20000, 60000));
            }
            if (now >= call) {
                Statement(transaksi_, QStringLiteral("Caller"),
                          QStringLiteral("CALL ") +
                              sqltext::CallText(QStringLiteral("Caller"), {room_, qint64{1}}));
                call = now + Ms(Uniform(30000, 90000));
            }
        }
        songs_.close();
        transaksi_.close();
    }

    Figures& figures() { return figures_; }

private:
    static Clock::duration Ms(int ms) { return std::chrono::milliseconds(ms); }
    // Both bounds are included.
    int Uniform(int low, int high) { return std::uniform_int_distribution(low, high)(random_); }

    // Runs and reads the statement; `value` gets the first row's column.
    bool Statement(QSqlDatabase& db, const QString& kind, const QString& text,
                   QString* value = nullptr, int column = 0) {
        QSqlQuery query(db);
        const Clock::time_point start = Clock::now();
        const bool ok = query.exec(text);
        // Every row is read so that the time includes fetching the result, not only executing;
        // only the first row fills value.
        for (bool first = true; ok && query.next(); first = false) {
            if (value && first) {
                *value = query.value(column).toString();
            }
        }
        // A failure is counted under its kind and error text and its time is dropped, so failed
        // statements never enter the percentiles.
        const double ms = Milliseconds(Clock::now() - start).count();
        if (!ok) {
            ++figures_.errors[kind.toStdString() + ": " + query.lastError().text().toStdString()];
            return false;
        }
        figures_.ms[kind.toStdString()].push_back(ms);
        return true;
    }

    void Search() {
        static const char* const kWords[] = {"LOVE", "CINTA", "HATI",  "RINDU", "DREAM", "MALAM",
                                             "BABY", "SENJA", "BRUNO", "DEWI",  "B M",   "MY LOVE"};
        // A random word cut to 1 to 5 characters, as a guest typing it would send: "CINTA" may go
        // out as "C" or "CIN", and shorter words go whole.
        const QString word =
            QString::fromLatin1(kWords[Uniform(0, std::size(kWords) - 1)]).left(Uniform(1, 5));
        const QString pattern = Tfplayer::SearchPattern(word);
        Statement(songs_, QStringLiteral("search, first stage"),
                  QStringLiteral("CALL ") +
                      sqltext::CallText(
                          QStringLiteral("CariJudulArtis"),
                          {qint64{Tfplayer::KeywordClass(word)}, qint64{0}, qint64{0}, qint64{0},
                           pattern, QString(), qint64{0}, qint64{Tfplayer::kFirstStageCount}}));
    }

    // The order's statements in the console's order: the room check, the
    // day's highest number, the head and its lines.
    void Order() {
        QString bill;
        // The room check's third column is the bill put on the order's line; if the check fails
        // the order is skipped, its error already counted.
        if (!Statement(transaksi_, QStringLiteral("order: room check"),
                       TOrderSubmission::RoomCheckText(room_), &bill, 2)) {
            return;
        }
        const QDate today = QDate::currentDate();
        // Up to 20 tries; each re-reads the day's highest number, so a retry does not reuse a
        // number just lost.
        for (int attempt = 0; attempt < 20; ++attempt) {
            QString highest;
            if (!Statement(transaksi_, QStringLiteral("order: highest number"),
                           TOrderSubmission::HighestNumberText(today), &highest)) {
                return;
            }
            const QString co =
                TOrderSubmission::OrderNumber(today, TOrderSubmission::SequenceValue(highest) + 1);
            QSqlQuery head(transaksi_);
            // The head is timed apart from Statement because its failure means a retry, not an
            // error.
            const Clock::time_point start = Clock::now();
            if (!head.exec(TOrderSubmission::HeadText(co, kFirstRoom + index_,
                                                      QDateTime::currentDateTime(), QString()))) {
                continue;  // another console took the number: the next one
            }
            figures_.ms["order: head"].push_back(Milliseconds(Clock::now() - start).count());
            Statement(
                transaksi_, QStringLiteral("order: line"),
                TOrderSubmission::LineText(co, TOrderLine{QStringLiteral("BK001"), 2, {}}, bill));
            return;
        }
        // Counted only once all 20 tries have failed.
        ++figures_.errors["order: no free number"];
    }

    int index_;
    QString room_;
    std::mt19937 random_;
    QSqlDatabase songs_;
    QSqlDatabase transaksi_;
    Figures figures_;
};

// One open page: its version poll every second, and its data when that changed.
class TPoller {
public:
    // Even-indexed pollers act as board pages and odd ones as kitchen pages; seeds 5000 + index
    // keep their offsets repeatable and apart from the consoles'.
    TPoller(int index, int port, const QString& token)
        : board_(index % 2 == 0), client_("127.0.0.1", port), random_(5000 + index) {
        // As a browser: its connections kept open, no delay on small writes.
        client_.set_keep_alive(true);
        client_.set_tcp_nodelay(true);
        // Each poller presents its own session token as the desk's session cookie.
        headers_ = {{"Cookie", "lyrabox_desk_session=" + token.toStdString()}};
    }

    void Run(Clock::time_point end) {
        // The first poll falls somewhere in the first second, spreading the pages' polls across
        // it.
        Clock::time_point next = Clock::now() + std::chrono::milliseconds(Uniform(0, 1000));
        std::string shown;
        // The schedule moves on by exactly one second from the planned time, so a slow answer
        // shortens the next sleep instead of shifting every later poll.
        while (next < end) {
            std::this_thread::sleep_until(next);
            next += std::chrono::seconds(1);
            ++polls_;
            const std::string body = Get("/api/version");
            const std::string version = QJsonDocument::fromJson(QByteArray::fromStdString(body))
                                            .object()
                                            .value(QStringLiteral("version"))
                                            .toString()
                                            .toStdString();
            // An empty version, from a failed request or a missing field, fetches nothing; since
            // shown starts empty, the first good version always loads the page's data once.
            if (version.empty() || version == shown) {
                continue;
            }
            shown = version;
            if (board_) {
                Get("/api/board");
                Get("/api/calls");
                Get("/api/requests");
            } else {
                Get("/api/orders?station=kitchen");
                Get("/api/calls");
            }
        }
    }

    Figures& figures() { return figures_; }
    long polls() const { return polls_; }

private:
    int Uniform(int low, int high) { return std::uniform_int_distribution(low, high)(random_); }

    std::string Get(const std::string& path) {
        const Clock::time_point start = Clock::now();
        const httplib::Result result = client_.Get(path, headers_);
        const double ms = Milliseconds(Clock::now() - start).count();
        // The query string is cut off, so "/api/orders?station=kitchen" is tallied under
        // "/api/orders".
        const std::string route = path.substr(0, path.find('?'));
        // A failure is keyed by route and either its HTTP status or the client's error text.
        if (!result || result->status != 200) {
            ++figures_.errors[route + ": " +
                              (result ? std::to_string(result->status)
                                      : httplib::to_string(result.error()))];
            return {};
        }
        figures_.ms[route].push_back(ms);
        return result->body;
    }

    bool board_;
    httplib::Client client_;
    httplib::Headers headers_;
    std::mt19937 random_;
    Figures figures_;
    long polls_ = 0;
};

Options ParseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (ReadNumberOption(argument, "seconds", options.seconds) ||
            ReadNumberOption(argument, "consoles", options.consoles) ||
            ReadNumberOption(argument, "pollers", options.pollers, 0) ||
            ReadNumberOption(argument, "songs", options.songs)) {
            continue;
        }
        if (argument == "--keep_catalogue") {
            options.keepCatalogue = true;
        } else {
            throw std::invalid_argument("unknown option " + argument +
                                        "; usage: bench_desk [--seconds=N] [--consoles=N] "
                                        "[--pollers=N] [--songs=N] [--keep_catalogue]");
        }
    }
    // Capped at 99 because room names carry two digits.
    options.consoles = std::min(options.consoles, 99);
    return options;
}

void Exec(QSqlDatabase& admin, const QString& statement) {
    QSqlQuery query(admin);
    if (!query.exec(statement)) {
        throw std::runtime_error(statement.toStdString() + ": " +
                                 query.lastError().text().toStdString());
    }
}

// The consoles' rooms checked in, with their codes, bills and a menu item.
void PrepareVenue(QSqlDatabase& admin, int consoles) {
    // Earlier runs' orders, calls, sessions and staff accounts are cleared so each run starts from
    // the same empty tables.
    Exec(admin, QStringLiteral("DELETE FROM bench_transaksi.torder_room"));
    Exec(admin, QStringLiteral("DELETE FROM bench_transaksi.panggilan"));
    Exec(admin, QStringLiteral("DELETE FROM bench_transaksi.desk_session"));
    Exec(admin, QStringLiteral("DELETE FROM bench_transaksi.desk_account"));
    // INSERT IGNORE keeps a category and menu item left by an earlier run instead of failing on
    // them.
    Exec(admin, QStringLiteral("INSERT IGNORE INTO bench_transaksi.kategorimenu (id, kategori, "
                               "urutan) VALUES (900, 'BENCH', 1)"));
    Exec(admin, QStringLiteral("INSERT IGNORE INTO bench_transaksi.menu (idmenu, idkategori, menu, "
                               "hargajual) VALUES ('BK001', 900, 'BENCH TEA', 10000)"));
    for (int i = 0; i < consoles; ++i) {
        const int id = kFirstRoom + i;
        const QString name = sqltext::QuotedStr(RoomName(i));
        // REPLACE makes the room rows repeatable across runs; each booking ends two hours from
        // now, longer than two phases of the default length.
        Exec(admin, QStringLiteral("REPLACE INTO %1.room (idroom, namaroom, status, players, jam, "
                                   "durasi, user) VALUES (%2, %3, 1, 1, NOW() + INTERVAL 2 HOUR, "
                                   "120, 'BENCH GUEST')")
                        .arg(TBenchServer::SongsDatabase())
                        .arg(id)
                        .arg(name));
        Exec(admin, QStringLiteral("DELETE FROM %1.playlist WHERE namaroom = %2")
                        .arg(TBenchServer::SongsDatabase(), name));
        // The remote's code is the room id as text, e.g. '801' for the first console.
        Exec(admin, QStringLiteral("REPLACE INTO authentification.remote (kode, idroom, port, "
                                   "channel, ip_address) VALUES ('%1', %1, 5000, 'CH', "
                                   "'127.0.0.1')")
                        .arg(id));
        Exec(admin, QStringLiteral("REPLACE INTO bench_transaksi.kamar (idkamar, namakamar, "
                                   "orderid, jual, statuschekin) VALUES (%1, %2, 'BENCH-%1', 1, 1)")
                        .arg(id)
                        .arg(name));
    }
}

// The desk's account in the server's user statistics.
struct DeskCost {
    double statements = 0;
    double rowsRead = 0;
    double busySeconds = 0;
};

DeskCost ReadCost(QSqlDatabase& admin, const QString& user) {
    QSqlQuery query(admin);
    // If the query fails or the account has no row yet, every figure comes back 0.
    query.exec(QStringLiteral("SELECT SELECT_COMMANDS + UPDATE_COMMANDS + OTHER_COMMANDS, "
                              "ROWS_READ, BUSY_TIME FROM information_schema.USER_STATISTICS "
                              "WHERE USER = %1")
                   .arg(sqltext::QuotedStr(user)));
    if (!query.next()) {
        return {};
    }
    return {query.value(0).toDouble(), query.value(1).toDouble(), query.value(2).toDouble()};
}

// Runs the consoles (and the pollers) for the phase's seconds.
Figures RunPhase(const Options& options, const QMap<QString, QString>& account,
                 const TBenchServer& server, int pollers, int port,
                 const std::vector<QString>& tokens, Figures& desk, long& polls) {
    // Consoles and pages are all built before any thread starts, and the end time is taken after
    // that, so connecting and setup are outside the timed phase.
    std::vector<std::unique_ptr<TConsole>> consoles;
    for (int i = 0; i < options.consoles; ++i) {
        // The pollers count serves as the phase number in connection names: 0 for the consoles
        // alone, the page count for the second phase.
        consoles.push_back(std::make_unique<TConsole>(i, pollers, account, server));
    }
    std::vector<std::unique_ptr<TPoller>> pages;
    for (int i = 0; i < pollers; ++i) {
        pages.push_back(std::make_unique<TPoller>(i, port, tokens[i]));
    }
    const Clock::time_point end = Clock::now() + std::chrono::seconds(options.seconds);
    std::vector<std::thread> threads;
    for (auto& console : consoles) {
        // The lambdas hold references into the vectors, which stay unchanged until every thread is
        // joined.
        threads.emplace_back([&console, end] { console->Run(end); });
    }
    for (auto& page : pages) {
        threads.emplace_back([&page, end] { page->Run(end); });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    Figures all;
    for (auto& console : consoles) {
        all.Add(console->figures());
    }
    for (auto& page : pages) {
        // Page figures go into the caller's desk tally and their polls into its count; only the
        // consoles' figures are returned.
        desk.Add(page->figures());
        polls += page->polls();
    }
    return all;
}

void PrintTable(const char* title, const Figures& figures, double seconds) {
    // The rate per second divides by the phase's planned length, not its measured one.
    std::printf("\n%s\n  %-34s %8s %8s %8s %8s\n", title, "", "count", "per s", "median", "p99");
    for (const auto& [kind, values] : figures.ms) {
        std::printf("  %-34s %8zu %8.1f %8s %8s\n", kind.c_str(), values.size(),
                    static_cast<double>(values.size()) / seconds,
                    Ms(PercentileOf(values, 50)).c_str(), Ms(PercentileOf(values, 99)).c_str());
    }
    for (const auto& [message, count] : figures.errors) {
        std::printf("  error %ld x %s\n", count, message.c_str());
    }
}

// All kinds pooled into one list for the overall target figures.
std::vector<double> Every(const Figures& figures) {
    std::vector<double> all;
    for (const auto& [kind, values] : figures.ms) {
        all.insert(all.end(), values.begin(), values.end());
    }
    return all;
}

}  // namespace

int main(int argc, char** argv) {
    // The offscreen platform lets QApplication run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("LYRABOX_LOOPBACK_ONLY", "1");
    QApplication app(argc, argv);
    try {
        const Options options = ParseOptions(argc, argv);
        secrets::Init();
        TBenchServer server(QStringLiteral(LYRABOX_BINARY_DIR "/bench-desk-mariadb"),
                            QStringLiteral(LYRABOX_BINARY_DIR "/db/account.env"));
        const QString catalogue = server.StartWithCatalogue(options.songs, options.keepCatalogue);
        const QMap<QString, QString> console =
            ReadEnvFile(QStringLiteral(LYRABOX_BINARY_DIR "/db/account.env"));
        const QMap<QString, QString> deskEnv =
            ReadEnvFile(QStringLiteral(LYRABOX_BINARY_DIR "/db/desk-account.env"));
        const QString deskUser = deskEnv.value(QStringLiteral("LYRABOX_DESK_DB_USER"));

        // No database selected: every statement in PrepareVenue names its own.
        QSqlDatabase admin = server.OpenAdmin(QStringLiteral("admin"), QString());
        PrepareVenue(admin, options.consoles);

        const DeskSettings settings =
            DeskSettings::Load(server.Folder() + QStringLiteral("/setting.ini"));
        DeskService desk(
            settings,
            DatabaseAccount{deskUser, deskEnv.value(QStringLiteral("LYRABOX_DESK_DB_PASSWORD"))});
        DeskHttpServer http(desk, QStringLiteral(LYRABOX_SOURCE_DIR "/desk/web"));
        // Port 0 lets the system choose; a negative result is treated as failure.
        const int port = http.Bind(QStringLiteral("127.0.0.1"), 0);
        if (port < 0) {
            throw std::runtime_error("the desk cannot listen on 127.0.0.1");
        }
        // The server runs on its own thread through both phases, until Stop below.
        std::thread serving([&http] { http.Run(); });
        // One staff member per open page.
        const QString once = desk.CreateAdmin(QStringLiteral("bench"));
        LoginResult first = desk.Login(QStringLiteral("bench"), once);
        desk.ChangePassword(first.session.account, once, QStringLiteral("bench password 1"));
        std::vector<QString> tokens;
        for (int i = 0; i < options.pollers; ++i) {
            tokens.push_back(
                desk.Login(QStringLiteral("bench"), QStringLiteral("bench password 1")).token);
        }

        std::cout << "consoles alone: " << options.consoles << " for " << options.seconds << " s"
                  << std::endl;
        Figures unused;
        long nopolls = 0;
        // The first phase has no pages, so the tokens are not read and the desk figures go to a
        // throwaway.
        const Figures alone = RunPhase(options, console, server, 0, port, tokens, unused, nopolls);

        std::cout << "consoles with " << options.pollers << " pages polling the desk" << std::endl;
        // User statistics are switched on and zeroed just before the polling phase, so the desk's
        // cost read after it covers that phase only.
        Exec(admin, QStringLiteral("SET GLOBAL userstat = 1"));
        Exec(admin, QStringLiteral("FLUSH USER_STATISTICS"));
        Figures deskFigures;
        long polls = 0;
        const Figures with =
            RunPhase(options, console, server, options.pollers, port, tokens, deskFigures, polls);
        const DeskCost cost = ReadCost(admin, deskUser);
        Exec(admin, QStringLiteral("SET GLOBAL userstat = 0"));
        http.Stop();
        serving.join();

        std::printf("\nbench_desk: %d consoles, %d pages, %d s a phase (%s)\n", options.consoles,
                    options.pollers, options.seconds, catalogue.toUtf8().constData());
        PrintTable("The desk's answers to the pages (ms)", deskFigures, options.seconds);
        long requests = 0;
        for (const auto& [kind, values] : deskFigures.ms) {
            requests += static_cast<long>(values.size());
        }
        // max(..., 1) keeps the divisions defined when nothing happened; e.g. 3000 polls and 4500
        // statements give 1.50 statements a poll.
        std::printf(
            "\nThe database per poll (%ld polls, %ld requests; the desk's account)\n"
            "  statements %.2f a poll (%.2f a request), rows read %.1f a poll, "
            "server busy %.3f ms a poll\n",
            polls, requests, cost.statements / std::max(polls, 1L),
            cost.statements / std::max(requests, 1L), cost.rowsRead / std::max(polls, 1L),
            cost.busySeconds * 1000 / std::max(polls, 1L));
        PrintTable("The consoles' statements alone (ms)", alone, options.seconds);
        PrintTable("The consoles' statements with the pages polling (ms)", with, options.seconds);

        const std::vector<double> deskAll = Every(deskFigures);
        const std::vector<double> aloneAll = Every(alone);
        const std::vector<double> withAll = Every(with);
        const double deskP50 = PercentileOf(deskAll, 50);
        const double deskP99 = PercentileOf(deskAll, 99);
        // Ratios of the with-pages percentile to the alone one: 1.05 means 5 % slower, within the
        // 1.10 target.
        const double slow50 = PercentileOf(withAll, 50) / PercentileOf(aloneAll, 50);
        const double slow99 = PercentileOf(withAll, 99) / PercentileOf(aloneAll, 99);
        const auto verdict = [](bool met) { return met ? "met" : "NOT MET"; };
        std::printf("\nTargets\n");
        std::printf("  %-50s %10s\n", "the desk's answers, median ms", Ms(deskP50).c_str());
        // deskP99 >= 0 makes the target fail when the desk answered nothing at all, since
        // Percentile gives -1 for no values.
        std::printf("  %-50s %10s %s\n", "the desk's answers, p99 ms (target under 50)",
                    Ms(deskP99).c_str(), verdict(deskP99 >= 0 && deskP99 < kDeskTargetMs));
        std::printf("  %-50s %9.2fx %s\n", "consoles' statements, median with / alone", slow50,
                    verdict(slow50 <= kSlowdownTarget));
        std::printf("  %-50s %9.2fx %s\n", "consoles' statements, p99 with / alone", slow99,
                    verdict(slow99 <= kSlowdownTarget));
        long errors = 0;
        // Errors from both console phases and from the desk all count toward the zero target.
        for (const Figures* figures : {&alone, &with, static_cast<const Figures*>(&deskFigures)}) {
            for (const auto& [message, count] : figures->errors) {
                errors += count;
            }
        }
        std::printf("  %-50s %10ld %s\n", "errors (target 0)", errors, verdict(errors == 0));
        admin.close();
    } catch (const std::exception& failure) {
        // Any failure, a bad option included, ends the run with the message and status 1; by then
        // the server object's destructor has stopped a server it started.
        std::cerr << "bench_desk: " << failure.what() << std::endl;
        return 1;
    }
    return 0;
}
