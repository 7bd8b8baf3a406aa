#pragma once

#include <QString>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <ostream>
#include <thread>

class DeskHttpServer;
class TLibraryShare;

// The song library's files for the playback PCs' copies, served read-only by
// the desk under /library/ to the addresses of [Library] ServeTo (addresses
// or networks, separated by commas or spaces). Without ServeTo nothing is
// served. The checksums are kept in the desk's state folder and brought up
// to date every minute on a thread of its own.
class TDeskLibraryFiles {
public:
    // Throws std::runtime_error for a ServeTo without a library folder.
    TDeskLibraryFiles(const QString& settingsFile, const QString& stateDir, DeskHttpServer& server,
                      std::ostream& log);
    ~TDeskLibraryFiles();
    TDeskLibraryFiles(const TDeskLibraryFiles&) = delete;
    TDeskLibraryFiles& operator=(const TDeskLibraryFiles&) = delete;

    bool Serving() const { return share_ != nullptr; }

private:
    std::unique_ptr<TLibraryShare> share_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool ending_ = false;
    std::thread refresher_;
};
