// lyrabox-desk: the venue staff's pages and their JSON API.
//
//   lyrabox-desk [--settings FILE]                    serve
//   lyrabox-desk [--settings FILE] create-admin NAME  make the first administrator
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <mutex>
#include <thread>

#include <QCoreApplication>
#include <QStringList>

#include "app/dberror.h"
#include "app/inifile.h"
#include "desk/deskerror.h"
#include "desk/deskhttp.h"
#include "desk/deskservice.h"
#include "desk/desksettings.h"
#include "desk/library.h"
#include "desk/libraryfiles.h"
#include "desk/roomprobe.h"
#include "desk/secrets.h"

namespace {

// Exit code 2 marks wrong arguments, apart from the 1 of a failure.
int Usage() {
    std::fprintf(stderr, "usage: lyrabox-desk [--settings FILE] [create-admin NAME]\n");
    return 2;
}

// Calls RepairAll on a thread until it succeeds or the object is destroyed. Only the first failure
// is printed, because told turns true after the first pass.
class StartupRepair {
public:
    // thread_ is declared last, so mutex_, wake_ and stopping_ already exist when the thread
    // starts using them.
    explicit StartupRepair(DeskService& service)
        : thread_([this, &service] {
              for (bool told = false;; told = true) {
                  try {
                      const int repaired = service.RepairAll();
                      if (repaired > 0) {
                          std::fprintf(stderr,
                                       "lyrabox-desk: repaired %d booking(s) cut off part-way\n",
                                       repaired);
                      }
                      return;
                  } catch (const std::exception& error) {
                      if (!told) {
                          std::fprintf(stderr,
                                       "lyrabox-desk: cannot repair half-done bookings yet (%s); "
                                       "trying again every 10 s\n",
                                       error.what());
                      }
                  }
                  std::unique_lock<std::mutex> lock(mutex_);
                  // A true return means stopping_ was set during the wait, so the thread ends
                  // instead of trying again.
                  if (wake_.wait_for(lock, std::chrono::seconds(10),
                                     [this] { return stopping_; })) {
                      return;
                  }
              }
          }) {}
    ~StartupRepair() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        // join waits for a RepairAll already in progress to return.
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

int Fail(const QString& message) {
    std::fprintf(stderr, "lyrabox-desk: %s\n", message.toLocal8Bit().constData());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    // SIGINT and SIGTERM are taken by one waiting thread, not by a handler
    // inside whatever thread they happen to hit.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Blocked before QCoreApplication and before any thread starts, so every thread inherits the
    // mask and only sigwait in stopper receives these signals. SIGPIPE is ignored so that a write
    // to a closed socket cannot end the process.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    QCoreApplication application(argc, argv);
    QStringList arguments = QCoreApplication::arguments().mid(1);
    QString settingsFile = QStringLiteral("/etc/lyrabox/desk.ini");
    // --settings is recognised only as the first argument, so "create-admin x --settings f" ends
    // in usage.
    if (arguments.size() >= 2 && arguments.first() == QLatin1String("--settings")) {
        settingsFile = arguments.at(1);
        arguments = arguments.mid(2);
    }
    const bool createAdmin =
        !arguments.isEmpty() && arguments.first() == QLatin1String("create-admin");
    // Exactly "create-admin NAME" or nothing at all is accepted.
    if ((createAdmin && arguments.size() != 2) || (!createAdmin && !arguments.isEmpty())) {
        return Usage();
    }
    try {
        secrets::Init();
        const DeskSettings settings = DeskSettings::Load(settingsFile);
        const DatabaseAccount account = DatabaseAccount::Load(settings.accountFile);
        DeskService service(settings, account);
        if (createAdmin) {
            const QString password = service.CreateAdmin(arguments.at(1));
            // The new password is the only output on stdout, and the program exits without
            // serving.
            std::printf("%s\n", password.toUtf8().constData());
            return 0;
        }
        // The song library's pages need its folder; without one the desk
        // serves everything else and says so.
        std::unique_ptr<DeskLibrary> library;
        // Without a Folder, library stays null and the server is given a null pointer for it.
        if (TIniFile(settingsFile)
                .ReadString(QStringLiteral("Library"), QStringLiteral("Folder"), QString())
                .trimmed()
                .isEmpty()) {
            std::fprintf(stderr,
                         "lyrabox-desk: no [Library] Folder in %s: the song library's "
                         "pages are off\n",
                         settingsFile.toLocal8Bit().constData());
        } else {
            library =
                std::make_unique<DeskLibrary>(settings, account, LoadLibraryPlaces(settingsFile));
        }
        DeskHttpServer server(service, settings.webRoot, library.get());
        const int port = server.Bind(settings.listenHost, settings.listenPort);
        // A negative port from Bind means listening failed.
        if (port < 0) {
            return Fail(QStringLiteral("cannot listen on %1:%2")
                            .arg(settings.listenHost)
                            .arg(settings.listenPort));
        }
        // The library's files for the playback PCs' copies, when [Library]
        // ServeTo names them.
        TDeskLibraryFiles libraryFiles(settingsFile, settings.stateDir, server, std::cerr);
        // Bookings that a check-in or an end left half-done are made whole
        // first; a database that is not up yet is tried again every 10 s.
        StartupRepair repair(service);
        RoomProbe probe(service, std::chrono::seconds(10));
        std::thread stopper([&server, stopSignals] {
            int signal = 0;
            sigwait(&stopSignals, &signal);
            server.Stop();
        });
        // Detached, so main never waits for a signal that may not come. Stop is what makes Run
        // return.
        stopper.detach();
        std::fprintf(stderr, "lyrabox-desk: serving http://%s:%d/\n",
                     settings.listenHost.toLocal8Bit().constData(), port);
        std::fflush(stderr);
        return server.Run() ? 0 : 1;
    } catch (const DeskError& error) {
        return Fail(QString::fromUtf8(error.what()));
    } catch (const EDatabaseError& error) {
        return Fail(QStringLiteral("the database cannot be reached: %1")
                        .arg(QString::fromUtf8(error.what())));
    } catch (const std::exception& error) {
        return Fail(QString::fromUtf8(error.what()));
    }
}
