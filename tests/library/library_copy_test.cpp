// From the import to the rooms: songs imported into the library folder, the
// desk serving them to the playback PCs it names, two copies in step with it.
#include <httplib.h>

#include <QDir>
#include <QFile>
#include <chrono>
#include <map>
#include <sstream>
#include <thread>

#include "desk/deskhttp.h"
#include "desk/deskservice.h"
#include "desk/libraryfiles.h"
#include "library_fixture.h"
#include "librarysync/libraryshare.h"
#include "librarysync/librarysync.h"
#include "support/qt_printers.h"
#include "support/test_paths.h"

namespace librarytest {
namespace {

// Maps each file directly inside the folder, with no subfolders, to its SHA-256. Two folders
// compare equal as maps when they hold the same names with the same contents, whatever order the
// files are listed in.
std::map<QString, QString> Checksums(const QString& folder) {
    std::map<QString, QString> sums;
    for (const QString& name : QDir(folder).entryList(QDir::Files)) {
        sums[name] = Sha256OfFile(QDir(folder).filePath(name));
    }
    return sums;
}

// Adds a running desk to the library fixture: a settings file, a DeskService, its HTTP server on a
// thread of its own, and the library-file serving built on that server.
class LibraryCopyTest : public LibraryFixture {
protected:
    // The desk on loopback with [Library] ServeTo as given; its port.
    int StartDesk(const QString& serveTo) {
        // Each test writes its own desk.ini into state_. Folder points at the fixture's library
        // folder, and ServeTo at the address range the test chooses.
        const QString settings = state_.filePath(QStringLiteral("desk.ini"));
        QFile file(settings);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QStringLiteral("[Library]\nFolder=%1\nServeTo=%2\n")
                       .arg(Places().libraryFolder, serveTo)
                       .toUtf8());
        file.close();
        service_ = std::make_unique<DeskService>(DeskSettings::Load(testsupport::testSettingIni()),
                                                 Account());
        http_ = std::make_unique<DeskHttpServer>(*service_, state_.path());
        // Built after http_ because it takes the server by reference. It reads desk.ini, keeps its
        // state under state_'s "state" folder, and writes its log into log_.
        files_ =
            std::make_unique<TDeskLibraryFiles>(settings, state_.filePath("state"), *http_, log_);
        // Port 0 leaves the choice to the system. The number Bind returns is what the clients
        // connect to, and the tests treat a positive one as success.
        const int port = http_->Bind(QStringLiteral("127.0.0.1"), 0);
        // Run serves on serving_ until Stop is called, so TearDown must stop and join this thread
        // before it resets anything the thread uses.
        serving_ = std::thread([this] { http_->Run(); });
        return port;
    }

    // Stops and joins the server thread first. It then drops the objects in the reverse of the
    // order they were built in, because each one was made from a reference to the one before it.
    void TearDown() override {
        // http_ is null when a test never started the desk, and then there is no thread to join.
        if (http_) {
            http_->Stop();
            serving_.join();
        }
        files_.reset();
        http_.reset();
        service_.reset();
        LibraryFixture::TearDown();
    }

    QTemporaryDir state_;
    std::ostringstream log_;
    std::unique_ptr<DeskService> service_;
    std::unique_ptr<DeskHttpServer> http_;
    std::unique_ptr<TDeskLibraryFiles> files_;
    std::thread serving_;
};

TEST_F(LibraryCopyTest, ImportedSongsReachBothPlaybackPcs) {
    Put(Media().plainMp3, QStringLiteral("copy/Zeta Band - Morning Light.mp3"));
    Put(Media().videoMp4, QStringLiteral("copy/Lumen Duo - Sunset Road.mp4"));
    TImportChoices choices;
    choices.idgolongan = kGroup;
    TLibraryImport import = Importer();
    ASSERT_EQ(import
                  .Status(import.Start({{Root(QStringLiteral("copy")),
                                         TNamePattern::Parse(QStringLiteral("Artist - Title"))}},
                                       choices))
                  .added,
              2);
    // The library folder's checksums after the import are what each copy must end up holding.
    const std::map<QString, QString> library = Checksums(Places().libraryFolder);
    ASSERT_EQ(library.size(), 2u);

    const int port = StartDesk(QStringLiteral("127.0.0.0/8"));
    ASSERT_GT(port, 0);
    ASSERT_TRUE(files_->Serving());
    // The desk computes the checksums on its own thread: the first passes may
    // find fewer files than the library has.
    QTemporaryDir first;
    QTemporaryDir second;
    // Each copy syncs into its own empty folder, repeating passes until it matches the library or
    // 30 seconds pass. Every pass must reach the desk and fail on no file.
    for (QTemporaryDir* folder : {&first, &second}) {
        TLibrarySyncOptions options;
        options.server = QStringLiteral("http://127.0.0.1:%1").arg(port);
        options.folder = folder->path();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (Checksums(folder->path()) != library &&
               std::chrono::steady_clock::now() < deadline) {
            const TLibraryPassReport report = TLibrarySync(options).Pass();
            ASSERT_TRUE(report.reached) << report.error.toStdString();
            ASSERT_EQ(report.failed, 0) << report.error.toStdString();
            // While a pass sees fewer than the two files, the desk is still hashing. A short sleep
            // keeps the loop from hammering it.
            if (report.files < 2) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
        EXPECT_EQ(Checksums(folder->path()), library);
    }
}

TEST_F(LibraryCopyTest, OnlyThePlaybackPcsNamedAreServed) {
    const int port = StartDesk(QStringLiteral("10.20.0.0/24"));
    ASSERT_GT(port, 0);
    httplib::Client client("127.0.0.1", port);
    const auto manifest = client.Get("/library/manifest");
    ASSERT_TRUE(manifest);
    EXPECT_EQ(manifest->status, 403);
    const auto file = client.Get("/library/files/1.mp3");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->status, 403);
}

}  // namespace
}  // namespace librarytest
