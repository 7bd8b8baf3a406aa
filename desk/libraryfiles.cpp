/*
 * Serves the library folder to the addresses listed in [Library] ServeTo and keeps the share's
 * checksums up to date on a thread of its own. Without ServeTo the constructor returns at once,
 * leaving share_ null and no thread started. The destructor relies on that through its joinable
 * check. ServeTo items that cannot be read are logged and dropped rather than stopping the desk.
 */
#include "desk/libraryfiles.h"

#include <QDir>
#include <chrono>
#include <string>
#include <vector>

#include "app/inifile.h"
#include "desk/deskhttp.h"
#include "library/libraryimport.h"
#include "librarysync/libraryshare.h"

TDeskLibraryFiles::TDeskLibraryFiles(const QString& settingsFile, const QString& stateDir,
                                     DeskHttpServer& server, std::ostream& log) {
    const QString serveTo =
        TIniFile(settingsFile)
            .ReadString(QStringLiteral("Library"), QStringLiteral("ServeTo"), QString())
            .trimmed();
    if (serveTo.isEmpty()) {
        return;
    }
    const TLibraryPlaces places = LoadLibraryPlaces(settingsFile);
    std::vector<std::string> unreadable;
    TPeerFilter allowFrom = TPeerFilter::Parse(serveTo.toStdString(), unreadable);
    for (const std::string& item : unreadable) {
        log << "lyrabox-desk: [Library] ServeTo=" << item
            << " is neither an address nor a network; left out" << std::endl;
    }
    QDir().mkpath(stateDir);
    share_ = std::make_unique<TLibraryShare>(
        places.libraryFolder, QDir(stateDir).filePath(QStringLiteral("library-checksums.json")));
    ServeLibrary(server.Http(), *share_, std::move(allowFrom));
    // The mutex is held only to test ending_ and to wait, not during Refresh. The destructor can
    // therefore set ending_ while a refresh runs, and the loop stops after that refresh. The first
    // refresh runs at once, then one each minute unless woken. log must outlive the thread.
    refresher_ = std::thread([this, &log] {
        std::unique_lock lock(mutex_);
        while (!ending_) {
            lock.unlock();
            const int computed = share_->Refresh();
            if (computed > 0) {
                log << "lyrabox-desk: library copies: " << computed << " new checksums, "
                    << share_->Files().size() << " files offered" << std::endl;
            }
            lock.lock();
            wake_.wait_for(lock, std::chrono::minutes(1), [this] { return ending_; });
        }
    });
}

TDeskLibraryFiles::~TDeskLibraryFiles() {
    if (refresher_.joinable()) {
        {
            std::lock_guard lock(mutex_);
            // Setting the flag under the lock before notifying means the thread cannot check
            // ending_ and start waiting between the two steps and so miss the wake-up. join then
            // waits for any refresh in progress.
            ending_ = true;
        }
        wake_.notify_all();
        refresher_.join();
    }
}
