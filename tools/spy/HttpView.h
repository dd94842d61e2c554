#ifndef QUINDLE_SPY_HttpView
#define QUINDLE_SPY_HttpView

// The monitoring program's views in a browser: a small HTTP server (libmicrohttpd) that
// serves ROOT-file snapshots of the views, the pages that draw them with JSROOT, and JSROOT's
// own files. Its threads only read what Publish handed over, under a lock: the histograms
// stay the event loop's. Paths are a fixed table; only JSROOT's folder is read from disk.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct MHD_Daemon;
struct MHD_Connection;

class HttpView {
  public:
    struct Item {
        std::string name, title, className;
    };

    HttpView() = default;
    ~HttpView();
    HttpView(const HttpView &) = delete;
    HttpView &operator=(const HttpView &) = delete;

    // Listens on address:port (port 0: a free one, see Port()); jsroot is the folder holding
    // JSROOT's modules/. False with the reason.
    bool Start(const std::string &address, int port, const std::string &jsroot, std::string &error);
    void Stop();
    int Port() const { return fPort; }
    long long Version() {
        std::lock_guard<std::mutex> lock(fLock);
        return fVersion;
    }

    // A new snapshot (a whole ROOT file) and the objects it holds; called on the loop's thread.
    void Publish(std::string file, std::vector<Item> items);
    // Snapshots kept for pages still reading an older one.
    static constexpr int kKept = 4;

    // The answer to a GET or HEAD of url, queued on c; called on the server's threads.
    int Answer(MHD_Connection *c, const std::string &url);

  private:
    struct Snapshot {
        long long version;
        std::string bytes;
    };

    MHD_Daemon *fDaemon = nullptr;
    int fPort = 0;
    std::string fJsroot;
    std::mutex fLock;                                        // guards what follows
    std::vector<std::shared_ptr<const Snapshot>> fSnapshots; // oldest first
    std::shared_ptr<const std::vector<Item>> fItems;
    long long fVersion = 0;
};

// The folder of JSROOT's files for the program at exe: beside it in the build, or in the
// installed share folder; empty when neither holds JSROOT.
std::string FindJsroot(const std::string &exe);

#endif
