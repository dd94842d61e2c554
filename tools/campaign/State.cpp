// campaign.db: tables runs (one row per run, its latest outcome), attempts (every outcome,
// so that no warning is lost to a later skip), submissions and meta. WAL, so that readers
// never wait for the tasks, and a busy timeout for the writers.
#include "State.h"
#include "Slurm.h"

#include <sqlite3.h>
#include <zlib.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace campaign {

namespace {

constexpr int kBusyMs = 60000; // a thousand tasks ending at once still get their turn

// Every open runs this text, and IF NOT EXISTS makes it harmless on a filled database; it also
// means a column added here does not reach tables that already exist. Two constraints carry logic
// elsewhere: UNIQUE path is what the ON CONFLICT(path) inserts rely on, and UNIQUE(run_id, stamp)
// lets an attempt be recorded twice without counting twice.
const char kSchema[] =
    "CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT);"
    "CREATE TABLE IF NOT EXISTS runs(id INTEGER PRIMARY KEY, path TEXT NOT NULL UNIQUE,"
    " output TEXT NOT NULL, input_bytes INTEGER, input_mtime INTEGER,"
    " attempts INTEGER NOT NULL DEFAULT 0, status TEXT NOT NULL DEFAULT 'pending',"
    " class TEXT NOT NULL DEFAULT '', reason TEXT NOT NULL DEFAULT '', events INTEGER,"
    " seconds REAL, bytes INTEGER, checksum TEXT, quindle_version TEXT, job TEXT, task INTEGER,"
    " created TEXT, updated TEXT);"
    "CREATE TABLE IF NOT EXISTS attempts(run_id INTEGER NOT NULL REFERENCES runs(id),"
    " stamp TEXT NOT NULL, job TEXT, status TEXT NOT NULL, class TEXT NOT NULL, reason TEXT,"
    " events INTEGER, seconds REAL, ended TEXT, UNIQUE(run_id, stamp));"
    "CREATE TABLE IF NOT EXISTS submissions(id INTEGER PRIMARY KEY, system TEXT NOT NULL,"
    " job TEXT, campaign_id TEXT, per_task INTEGER, runs INTEGER, submitted TEXT);";

// An absolute path also for a file whose folder is not made yet (an output).
std::string full(const std::string &p) {
    std::string a = absolute(p);
    char cwd[PATH_MAX];
    // Paths are the key of the runs table, so submitted() and record() both pass them through
    // here; a relative spelling would otherwise make a second row for the same run.
    if (!a.empty() && a[0] != '/' && getcwd(cwd, sizeof cwd)) a = std::string(cwd) + "/" + a;
    return a;
}

bool contains(const std::string &s, const char *what) {
    return s.find(what) != std::string::npos;
}

// A statement with its values bound by position; finalized when it goes.
class Stmt {
  public:
    // When the SQL does not compile the handle stays null: binding then only returns an error,
    // step() gives SQLITE_ERROR, and done() turns that into false, so callers can chain binds and
    // test the end.
    Stmt(sqlite3 *db, const char *sql) { sqlite3_prepare_v2(db, sql, -1, &fS, nullptr); }
    ~Stmt() { sqlite3_finalize(fS); }
    bool ok() const { return fS != nullptr; }
    Stmt &text(int i, const std::string &v) {
        // SQLITE_TRANSIENT makes SQLite copy the text, so temporaries such as full(r.output) or
        // utc_now() may be bound. Parameters count from 1, result columns from 0.
        sqlite3_bind_text(fS, i, v.c_str(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Stmt &num(int i, long long v) {
        sqlite3_bind_int64(fS, i, v);
        return *this;
    }
    Stmt &real(int i, double v) {
        sqlite3_bind_double(fS, i, v);
        return *this;
    }
    // Negative means unknown and is stored as NULL; i64() gives -1 back for it by default, so the
    // value survives the round trip.
    Stmt &null_or(int i, long long v) {
        if (v < 0)
            sqlite3_bind_null(fS, i);
        else
            sqlite3_bind_int64(fS, i, v);
        return *this;
    }
    int step() { return fS ? sqlite3_step(fS) : SQLITE_ERROR; }
    // True only for a statement that ran to its end; a row, a busy database and an error all count
    // as not done.
    bool done() { return step() == SQLITE_DONE; }
    // Needed between two uses of one statement, because SQLite refuses new bindings on a statement
    // that was stepped and not reset. Clearing leaves NULL in a parameter that is not bound again.
    void reset() {
        sqlite3_reset(fS);
        sqlite3_clear_bindings(fS);
    }
    std::string str(int c) const {
        const unsigned char *t = sqlite3_column_text(fS, c);
        return t ? reinterpret_cast<const char *>(t) : "";
    }
    long long i64(int c, long long dflt = -1) const {
        return sqlite3_column_type(fS, c) == SQLITE_NULL ? dflt : sqlite3_column_int64(fS, c);
    }
    double f64(int c) const { return sqlite3_column_double(fS, c); }

  private:
    sqlite3_stmt *fS = nullptr;
};

} // namespace

// The same two words are accepted by QUINDLE_CAMPAIGN_LOCKING and stored under the meta key
// "locking".
const char *locking_name(Locking l) {
    return l == Locking::Database ? "database" : "results";
}

// Chooses by the type of file system under dir: the shared ones listed use result files, others
// the database. When statfs fails, fs stays "unknown" and the database is chosen.
Locking locking_for(const std::string &dir, std::string &fs) {
    struct statfs sf;
    fs = "unknown";
    Locking l = Locking::Database;
    if (statfs(dir.c_str(), &sf) == 0) {
        static const std::map<unsigned long, const char *> shared = {
            {0x6969, "nfs"},        {0x0BD00BD0, "lustre"}, {0x47504653, "gpfs"},
            {0xFF534D42, "cifs"},   {0xFE534D42, "smb2"},   {0x00C36400, "ceph"},
            {0x19830326, "beegfs"}, {0x65735546, "fuse"},   {0x517B, "smb"},
            {0x013111A8, "ibrix"},  {0x5346414F, "afs"}};
        // The mask keeps the low 32 bits, since a type with its top bit set, such as 0xFF534D42,
        // may arrive sign-extended and would then miss its entry.
        const auto it = shared.find(static_cast<unsigned long>(sf.f_type) & 0xffffffffUL);
        if (it != shared.end()) {
            fs = it->second;
            l = Locking::ResultFiles;
        } else {
            fs = "local";
        }
    }
    // The environment has the last word on the choice, but fs still names what was found. A value
    // other than the two words changes nothing.
    const char *env = std::getenv("QUINDLE_CAMPAIGN_LOCKING");
    if (env && std::strcmp(env, "database") == 0) l = Locking::Database;
    if (env && std::strcmp(env, "results") == 0) l = Locking::ResultFiles;
    return l;
}

bool done_status(Status s) {
    return s == Status::Converted || s == Status::Skipped;
}

// The first matching test wins, so order matters: a reason that starts with "killed by signal 9"
// but also says "out of memory" is classed "out of memory", not "interrupted". The words returned
// are data: runs() looks for "warning" and "refused" in the attempts table.
std::string reason_class(const Run &r) {
    const std::string &w = r.reason;
    if (r.status == Status::Converted) return w.empty() ? "" : "warning";
    if (r.status == Status::Skipped || r.status == Status::Pending) return "";
    if (contains(w, "time limit") || w.compare(0, 9, "timed out") == 0) return "time limit";
    if (contains(w, "out of memory")) return "out of memory";
    if (contains(w, "lost node") || contains(w, "node failed")) return "lost node";
    if (w.compare(0, 11, "interrupted") == 0 || contains(w, "not started: interrupted") ||
        w.compare(0, 9, "cancelled") == 0 || w.compare(0, 9, "preempted") == 0 ||
        w.compare(0, 16, "killed by signal") == 0 || contains(w, "ended by SIGTERM"))
        return "interrupted";
    // Tested before the refusals, so an "exit 1" reason that mentions "could not open the data
    // file" is "damaged" even if it also says that no ROOT file was written.
    if (w.compare(0, 17, "output incomplete") == 0 || contains(w, "could not be read") ||
        contains(w, "changed while") || contains(w, "could not open the data file") ||
        contains(w, "the file that was there before"))
        return "damaged";
    // What Quindle or the plan refuses to convert: not a run, not found, empty, ...
    if (w.compare(0, 6, "exit 1") == 0 && contains(w, "no ROOT file written") &&
        !contains(w, "written completely") && !contains(w, "can not be"))
        return "refused";
    // These must stand at the start of the reason; the same words further in do not count, and the
    // run falls through to "failed".
    for (const char *plan : {"not found", "not a regular file", "cannot read:", "empty file",
                             "text file, not a run", "shorter than a run header", "same output as"})
        if (w.compare(0, std::strlen(plan), plan) == 0) return "refused";
    return "failed";
}

// Fixed width and always UTC, so comparing two stamps as text compares them in time.
std::string utc_now() {
    char b[32];
    const std::time_t t = std::time(nullptr);
    std::strftime(b, sizeof b, "%Y-%m-%dT%H:%M:%SZ", std::gmtime(&t));
    return b;
}

// CRC-32 of the contents as eight lower-case hex digits, read in 64 KiB pieces so that size does
// not matter for memory. An empty file gives "00000000"; an empty string means the file could not
// be opened or read to its end.
std::string file_checksum(const std::string &path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::string();
    uLong crc = crc32(0L, Z_NULL, 0);
    unsigned char buf[1 << 16];
    ssize_t n;
    // A read interrupted by a signal is tried again without touching the sum; the loop ends at end
    // of file (0) or at a real error (negative).
    while ((n = read(fd, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0) crc = crc32(crc, buf, static_cast<uInt>(n));
    close(fd);
    // Without this test a read error halfway would return the checksum of the part read so far.
    if (n < 0) return std::string();
    char hex[16];
    std::snprintf(hex, sizeof hex, "%08lx", static_cast<unsigned long>(crc));
    return hex;
}

// Asks each program path once per process and keeps the first line of its answer. A failure is
// remembered too, as "unknown", so it is not asked again.
std::string quindle_version(const std::string &quindle) {
    static std::map<std::string, std::string> known;
    auto it = known.find(quindle);
    if (it != known.end()) return it->second;
    std::string out;
    if (run_program({quindle, "--version"}, out) != 0) out.clear();
    out = out.substr(0, out.find('\n'));
    return known[quindle] = out.empty() ? "unknown" : out;
}

State::~State() {
    // Also closes the handle that SQLite usually leaves behind when opening fails, which open()
    // keeps for its message.
    if (fDb) sqlite3_close(fDb);
}

// On failure the message is kept in fErr. A ROLLBACK that succeeds afterwards leaves it alone, so
// callers can roll back and still report the first error.
bool State::exec(const char *sql) {
    char *msg = nullptr;
    if (sqlite3_exec(fDb, sql, nullptr, nullptr, &msg) == SQLITE_OK) return true;
    fErr = msg ? msg : sqlite3_errmsg(fDb);
    sqlite3_free(msg);
    return false;
}

bool State::open(const std::string &dir, bool create, std::string &err) {
    fDir = dir;
    const std::string path = dir + "/" + kFile;
    struct stat st;
    // Checked here so that a missing database is reported with its path and the system's reason.
    if (!create && stat(path.c_str(), &st) != 0) {
        err = "no campaign database " + path + " (" + std::strerror(errno) + ")";
        return false;
    }
    const int flags =
        SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_FULLMUTEX;
    if (sqlite3_open_v2(path.c_str(), &fDb, flags, nullptr) != SQLITE_OK) {
        err = "cannot open " + path + ": " + (fDb ? sqlite3_errmsg(fDb) : "out of memory");
        return false;
    }
    // Set before the first statement, so that the setup below also waits for other processes
    // instead of failing at once with a busy database.
    sqlite3_busy_timeout(fDb, kBusyMs);
    // WAL, so that readers never wait for the writers (synchronous NORMAL is safe with it
    // against a crash); but WAL's shared memory does not work over a network file system,
    // where only the commands write and the rollback journal serves.
    std::string fs;
    const bool local = locking_for(dir, fs) == Locking::Database;
    if (!exec(
            local
                ? "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;"
                : "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON;") ||
        !exec("BEGIN IMMEDIATE;") || !exec(kSchema) || !exec("COMMIT;")) {
        err = "cannot set up " + path + ": " + fErr;
        return false;
    }
    // Written once, when the database is new: a later open with create finds "created" and keeps
    // the first values. They are a record only, as the journal mode above is worked out afresh at
    // each open.
    if (create && meta("created").empty()) {
        set_meta("created", utc_now());
        set_meta("locking", locking_name(local ? Locking::Database : Locking::ResultFiles));
        set_meta("file_system", fs);
    }
    return true;
}

// A key that is missing and a key with an empty value both give an empty string.
std::string State::meta(const std::string &key) const {
    Stmt q(fDb, "SELECT value FROM meta WHERE key=?");
    q.text(1, key);
    return q.step() == SQLITE_ROW ? q.str(0) : std::string();
}

bool State::set_meta(const std::string &key, const std::string &value) {
    Stmt q(fDb, "INSERT INTO meta(key,value) VALUES(?,?) ON CONFLICT(key) DO UPDATE SET "
                "value=excluded.value");
    return q.text(1, key).text(2, value).done();
}

// Second half of a submission: rows stored under the kSubmitting marker get the real job id, in
// runs and submissions together or not at all. An empty job means that the submission failed and
// takes the marker out again. It opens its own transaction, so it can not be called inside one.
bool State::set_job(const std::string &job) {
    if (!exec("BEGIN IMMEDIATE;")) return false;
    bool ok;
    if (job.empty()) {
        // Only rows still "submitted" change status, and those with attempts go back to "failed",
        // the others to "pending". A run that has already reported an outcome keeps it and just
        // loses its job and task.
        Stmt a(
            fDb,
            "UPDATE runs SET job=NULL, task=NULL, status=CASE WHEN status<>'submitted' THEN status"
            " WHEN attempts>0 THEN 'failed' ELSE 'pending' END WHERE job=?");
        Stmt b(fDb, "DELETE FROM submissions WHERE job=?");
        ok = a.text(1, kSubmitting).done() && b.text(1, kSubmitting).done();
    } else {
        Stmt a(fDb, "UPDATE runs SET job=? WHERE job=?");
        Stmt b(fDb, "UPDATE submissions SET job=? WHERE job=?");
        ok = a.text(1, job).text(2, kSubmitting).done() &&
             b.text(1, job).text(2, kSubmitting).done();
    }
    if (!ok) fErr = sqlite3_errmsg(fDb);
    if (ok && exec("COMMIT;")) return true;
    exec("ROLLBACK;");
    return false;
}

// Lists the runs and adds one submissions row, all in one transaction. tasks runs parallel to runs
// and is read only when s.job is set; with an empty job the runs are listed but not marked as
// submitted.
bool State::submitted(const std::vector<const Run *> &runs, const std::vector<long> &tasks,
                      const Submission &s) {
    // SQLite does not nest BEGIN, so inside a caller's transaction this neither commits nor rolls
    // back: it returns the outcome and the caller must end the transaction.
    const bool own = sqlite3_get_autocommit(fDb) != 0; // not inside the caller's transaction
    if (own && !exec("BEGIN IMMEDIATE;")) return false;
    const std::string now = utc_now();
    // For a path already listed only the output and the input's size and time are refreshed; its
    // status, attempts and creation time stay.
    Stmt add(fDb, "INSERT INTO runs(path,output,input_bytes,input_mtime,created,updated,status)"
                  " VALUES(?,?,?,?,?,?,'pending') ON CONFLICT(path) DO UPDATE SET"
                  " output=excluded.output, input_bytes=excluded.input_bytes,"
                  " input_mtime=excluded.input_mtime");
    Stmt mark(fDb, "UPDATE runs SET job=?, task=?, status='submitted', updated=? WHERE path=?");
    // Checked before the loop because reset() hands the statement to SQLite without the null test
    // that step() makes.
    bool ok = add.ok() && mark.ok();
    for (size_t i = 0; ok && i < runs.size(); ++i) {
        const Run &r = *runs[i];
        const std::string path = full(r.path);
        struct stat st;
        // An input that can not be examined is still listed, with a NULL size and time 0.
        const bool have = stat(path.c_str(), &st) == 0;
        add.text(1, path)
            .text(2, full(r.output))
            .null_or(3, have ? st.st_size : -1)
            .num(4, have ? st.st_mtim.tv_sec : 0)
            .text(5, now)
            .text(6, now);
        ok = add.done();
        add.reset();
        if (ok && !s.job.empty()) {
            mark.text(1, s.job).num(2, tasks[i]).text(3, now).text(4, path);
            ok = mark.done();
            mark.reset();
        }
    }
    if (ok) {
        Stmt sub(fDb, "INSERT INTO submissions(system,job,campaign_id,per_task,runs,submitted) "
                      "VALUES(?,?,?,?,?,?)");
        ok = sub.text(1, s.system)
                 .text(2, s.job)
                 .text(3, s.campaign_id)
                 .num(4, s.per_task)
                 .num(5, static_cast<long long>(runs.size()))
                 .text(6, now)
                 .done();
    }
    if (!ok) fErr = sqlite3_errmsg(fDb);
    if (!own) return ok;
    if (ok && exec("COMMIT;")) return true;
    exec("ROLLBACK;");
    return false;
}

// Stores one outcome in a single transaction: makes the run's row if needed, adds the attempt,
// then updates the row. Calling it again with the same stamp changes nothing and still returns
// true, so a repeated report is harmless. It begins its own transaction and must not be called
// inside another.
bool State::record(const Run &r, const std::string &stamp) {
    const std::string path = full(r.path);
    const std::string cls = reason_class(r);
    const std::string status = status_name(r.status);
    if (!exec("BEGIN IMMEDIATE;")) return false;
    bool ok = true;
    {
        // Covers a run that was never listed by submitted(), since the attempt needs a run id to
        // refer to. An existing row is left untouched.
        Stmt add(fDb, "INSERT INTO runs(path,output,created,updated) VALUES(?,?,?,?) ON "
                      "CONFLICT(path) DO NOTHING");
        ok = add.text(1, path).text(2, full(r.output)).text(3, utc_now()).text(4, utc_now()).done();
    }
    long long id = -1;
    if (ok) {
        Stmt q(fDb, "SELECT id FROM runs WHERE path=?");
        q.text(1, path);
        if (q.step() == SQLITE_ROW) id = q.i64(0);
    }
    bool fresh = false;
    if (ok && id >= 0) {
        // A stamp already stored for this run is ignored without an error; the statement then
        // changes no rows and fresh stays false, which keeps the attempts counter from rising
        // twice.
        Stmt a(fDb, "INSERT OR IGNORE INTO "
                    "attempts(run_id,stamp,job,status,class,reason,events,seconds,ended)"
                    " VALUES(?,?,?,?,?,?,?,?,?)");
        ok = a.num(1, id)
                 .text(2, stamp)
                 .text(3, r.job)
                 .text(4, status)
                 .text(5, cls)
                 .text(6, r.reason)
                 .null_or(7, r.events)
                 .real(8, r.seconds)
                 .text(9, r.ended.empty() ? utc_now() : r.ended)
                 .done();
        fresh = ok && sqlite3_changes(fDb) > 0;
    }
    if (ok && fresh) {
        // A skip says the output was already there: it keeps an earlier conversion's row
        // (and its warning) as it stands.
        Stmt u(fDb, r.status == Status::Skipped
                        ? "UPDATE runs SET attempts=attempts+1, updated=?1,"
                          " status=CASE WHEN status='converted' THEN status ELSE ?2 END,"
                          " class=CASE WHEN status='converted' THEN class ELSE ?3 END,"
                          " reason=CASE WHEN status='converted' THEN reason ELSE ?4 END,"
                          " events=CASE WHEN status='converted' THEN events ELSE ?5 END,"
                          " bytes=COALESCE(bytes,?7) WHERE id=?10"
                        : "UPDATE runs SET attempts=attempts+1, updated=?1, status=?2, class=?3,"
                          " reason=?4, events=?5, seconds=?6, bytes=?7, checksum=?8,"
                          " quindle_version=?9 WHERE id=?10");
        // One set of binds serves both texts. The skip text does not use ?6, ?8 and ?9, but its
        // highest number is ?10, so binding them is still valid.
        u.text(1, utc_now())
            .text(2, status)
            .text(3, cls)
            .text(4, r.reason)
            .null_or(5, r.events)
            .real(6, r.seconds)
            .null_or(7, r.bytes)
            .text(8, r.checksum)
            .text(9, r.version)
            .num(10, id);
        ok = u.done();
    }
    if (!ok || id < 0) fErr = sqlite3_errmsg(fDb);
    if (ok && id >= 0 && exec("COMMIT;")) return true;
    exec("ROLLBACK;");
    return false;
}

// Brings in the result files of runs not yet converted or skipped. The count returned is of
// results read and stored without error, including those whose attempt was already known.
int State::fold_results() {
    std::vector<std::pair<std::string, std::string>> todo; // output, updated
    {
        // The list is read to its end before anything is recorded, because record() changes the
        // status this query selects on.
        Stmt q(fDb, "SELECT output FROM runs WHERE status NOT IN ('converted','skipped')");
        while (q.step() == SQLITE_ROW)
            todo.push_back({q.str(0), std::string()});
    }
    int n = 0;
    for (const auto &t : todo) {
        Run got;
        std::string id;
        // No readable result leaves the row as it stands, to be looked at again on the next call.
        if (!read_result(result_path(t.first), got, id)) continue;
        // The same attempt from its task and from its result file is one attempt.
        if (record(got, id + "|" + (got.ended.empty() ? "?" : got.ended))) ++n;
    }
    return n;
}

// Gives a failed run a better reason and the class that follows from it; the attempts table keeps
// the old one. The path must be spelled as stored, that is absolute. True means that the statement
// ran, even if no failed row matched.
bool State::reclass(const std::string &path, const std::string &reason) {
    Run r;
    r.status = Status::Failed;
    r.reason = reason;
    Stmt u(fDb, "UPDATE runs SET reason=?, class=?, updated=? WHERE path=? AND status='failed'");
    return u.text(1, reason).text(2, reason_class(r)).text(3, utc_now()).text(4, path).done();
}

std::vector<RunRow> State::runs() const {
    std::vector<RunRow> out;
    // From run id to position in out; positions stay valid while the vector grows, where pointers
    // would not.
    std::map<long long, size_t> at;
    Stmt q(fDb, "SELECT id,path,output,status,class,reason,checksum,quindle_version,job,updated,"
                "input_bytes,input_mtime,events,bytes,task,attempts,seconds FROM runs ORDER BY id");
    while (q.step() == SQLITE_ROW) {
        RunRow r;
        r.id = q.i64(0);
        r.path = q.str(1);
        r.output = q.str(2);
        r.status = q.str(3);
        r.cls = q.str(4);
        r.reason = q.str(5);
        r.checksum = q.str(6);
        r.version = q.str(7);
        r.job = q.str(8);
        r.updated = q.str(9);
        r.input_bytes = q.i64(10);
        r.input_mtime = q.i64(11, 0);
        r.events = q.i64(12);
        r.bytes = q.i64(13);
        r.task = static_cast<long>(q.i64(14));
        r.attempts = static_cast<int>(q.i64(15, 0));
        r.seconds = q.f64(16);
        at[r.id] = out.size();
        out.push_back(r);
    }
    // Known bad: the last two attempts both refused, for the same reason.
    std::map<long long, std::vector<std::pair<std::string, std::string>>> tries;
    // In rowid order the attempts come as they were inserted, which the test of the last two below
    // depends on.
    Stmt a(fDb, "SELECT run_id,class,reason FROM attempts ORDER BY rowid");
    while (a.step() == SQLITE_ROW) {
        const long long id = a.i64(0);
        tries[id].push_back({a.str(1), a.str(2)});
        // Gathered from every attempt, so a warning still shows after a later attempt has replaced
        // the reason in the run's row.
        if (a.str(1) == "warning" && at.count(id)) out[at[id]].warnings.push_back(a.str(2));
    }
    for (auto &t : tries) {
        const auto &v = t.second;
        if (!at.count(t.first) || v.size() < 2) continue;
        RunRow &r = out[at[t.first]];
        const auto &x = v[v.size() - 1], &y = v[v.size() - 2];
        // Two refusals with "empty file" in a row make a run known bad; with an interrupted
        // attempt between them, or with two different reasons, it is not, and may be worth another
        // try.
        r.known_bad = r.status == "failed" && x.first == "refused" && y.first == "refused" &&
                      x.second == y.second;
    }
    return out;
}

// The newest is the one with the highest id. Returns false and leaves s alone when nothing was
// submitted; a NULL per_task reads as 1.
bool State::last_submission(Submission &s) const {
    Stmt q(fDb, "SELECT id,system,job,campaign_id,submitted,per_task,runs FROM submissions ORDER "
                "BY id DESC LIMIT 1");
    if (q.step() != SQLITE_ROW) return false;
    s.id = q.i64(0);
    s.system = q.str(1);
    s.job = q.str(2);
    s.campaign_id = q.str(3);
    s.when = q.str(4);
    s.per_task = static_cast<long>(q.i64(5, 1));
    s.runs = static_cast<long>(q.i64(6, 0));
    return true;
}

} // namespace campaign
