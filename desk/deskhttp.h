#pragma once

#include <QString>
#include <memory>

class DeskLibrary;
class DeskService;
namespace httplib {
class Server;
}

// The desk's HTTP side: the static pages from webRoot and the JSON API of
// docs/desk-api.md, on a pool of threads. Every route is one row of a table
// (method, path, who may call it, handler); the table's wrapper checks the
// session, the role and, for every change, the cross-site guards, then the
// handler checks its input and calls one function of the service.
class DeskHttpServer {
public:
    // library: the song library's import, or null where the settings name no
    // library folder (its routes then answer 503 library_off).
    DeskHttpServer(DeskService& service, const QString& webRoot, DeskLibrary* library = nullptr);
    ~DeskHttpServer();

    // Binds host:port (port 0: any free port); returns the port, or -1 when
    // the address cannot be had.
    int Bind(const QString& host, int port);
    // Serves until Stop; returns false when serving failed.
    bool Run();
    // Safe from any thread.
    void Stop();
    // For routes of their own (the library's files), added before Run.
    httplib::Server& Http() { return *server_; }

private:
    std::unique_ptr<httplib::Server> server_;
};
