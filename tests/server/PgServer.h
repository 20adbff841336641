#pragma once

// A throw-away PostgreSQL server for the queue and board tests: initdb and postgres from the installed
// packages, in a temporary folder, on a Unix socket there (no port to collide with), trust login as
// "skyhop". Run as root (CI), the server runs as "nobody": initdb refuses root. The postmaster gets
// SIGQUIT when this test process dies however it dies, so none outlives its test.
#include <fcntl.h>
#include <grp.h>
#include <libpq-fe.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace servertest {

class PgServer {
public:
    // The server this test program shares, started on first use; nullptr (and why) when PostgreSQL is
    // not installed or does not start.
    static PgServer* Shared(std::string* why) {
        static std::string failure;
        static std::unique_ptr<PgServer> server = [] {
            auto s = std::unique_ptr<PgServer>(new PgServer());
            failure = s->Start();
            return failure.empty() ? std::move(s) : nullptr;
        }();
        if (!server && why) *why = failure;
        return server.get();
    }
    ~PgServer() {
        if (mPostmaster > 0) {
            ::kill(mPostmaster, SIGQUIT);
            int status = 0;
            ::waitpid(mPostmaster, &status, 0);
        }
        std::error_code ec;
        if (!mDir.empty()) std::filesystem::remove_all(mDir, ec);
    }

    // A new empty database's address.
    std::string NewDatabase() {
        const std::string name = "skyhop_" + std::to_string(++mDatabases);
        PGconn* conn = PQconnectdb(Url("postgres").c_str());
        PGresult* r = PQexec(conn, ("CREATE DATABASE " + name).c_str());
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
        PQfinish(conn);
        return ok ? Url(name) : std::string();
    }
    std::string Url(const std::string& database) const {
        return "postgresql://skyhop@/" + database + "?host=" + mDir.string();
    }
    // Stops the server (as a crash would) and starts it again on the same data.
    bool Stop() {
        if (mPostmaster <= 0) return false;
        ::kill(mPostmaster, SIGQUIT);
        int status = 0;
        ::waitpid(mPostmaster, &status, 0);
        mPostmaster = -1;
        return true;
    }
    bool Restart() { return Launch().empty(); }

private:
    PgServer() = default;

    static std::string FindBin(const std::string& name) {
        namespace fs = std::filesystem;
        std::string best;
        std::error_code ec;
        // Debian keeps the server programs per version, out of PATH.
        for (const auto& e : fs::directory_iterator("/usr/lib/postgresql", ec)) {
            const fs::path p = e.path() / "bin" / name;
            if (fs::exists(p, ec) && p.string() > best) best = p.string();
        }
        if (!best.empty()) return best;
        for (const char* dir : {"/usr/local/bin", "/usr/bin"})
            if (fs::exists(fs::path(dir) / name, ec)) return (fs::path(dir) / name).string();
        return {};
    }

    // Runs argv as the server's user with output to the log; waits for it unless keep.
    pid_t Spawn(const std::vector<std::string>& argv, bool keep, int* exitCode) {
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        const int log =
            ::open((mDir / "server.log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (log >= 0) {
                ::dup2(log, 1);
                ::dup2(log, 2);
            }
            if (mUid >= 0 && (::setgroups(0, nullptr) != 0 || ::setgid(mGid) != 0 || ::setuid(mUid) != 0))
                ::_exit(126);
            // After the change of user, or it would be cleared.
            ::prctl(PR_SET_PDEATHSIG, SIGQUIT);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
        if (log >= 0) ::close(log);
        if (pid < 0 || keep) return pid;
        int status = 0;
        ::waitpid(pid, &status, 0);
        *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return pid;
    }

    std::string LogTail() const {
        std::ifstream in(mDir / "server.log");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return text.size() > 2000 ? text.substr(text.size() - 2000) : text;
    }

    std::string Start() {
        const std::string initdb = FindBin("initdb");
        mPostgres = FindBin("postgres");
        if (initdb.empty() || mPostgres.empty())
            return "PostgreSQL is not installed (no initdb/postgres; scripts/install-deps installs it)";
        if (::geteuid() == 0) {
            const passwd* nobody = ::getpwnam("nobody");
            if (!nobody) return "running as root and there is no user nobody to run PostgreSQL as";
            mUid = static_cast<int>(nobody->pw_uid);
            mGid = static_cast<int>(nobody->pw_gid);
        }
        std::random_device rd;
        // /tmp, not TMPDIR: the server's user must reach it, and the socket path must stay short.
        mDir = std::filesystem::path("/tmp") / ("skyhop_pg_" + std::to_string(rd() % 1000000000u));
        std::error_code ec;
        std::filesystem::create_directories(mDir, ec);
        if (ec) return "cannot make " + mDir.string() + ": " + ec.message();
        if (mUid >= 0 && ::chown(mDir.c_str(), mUid, mGid) != 0)
            return "cannot give " + mDir.string() + " to nobody";
        int code = -1;
        Spawn({initdb, "-D", (mDir / "data").string(), "-U", "skyhop", "--auth=trust", "-E", "UTF8",
               "--locale=C", "-N"},
              false, &code);
        if (code != 0) return "initdb failed (exit " + std::to_string(code) + "): " + LogTail();
        return Launch();
    }

    std::string Launch() {
        mPostmaster = Spawn({mPostgres, "-D", (mDir / "data").string(), "-c", "listen_addresses=", "-c",
                             "unix_socket_directories=" + mDir.string(), "-c", "fsync=off", "-c",
                             "shared_buffers=16MB", "-c", "max_connections=40"},
                            true, nullptr);
        if (mPostmaster <= 0) return "cannot start postgres";
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < until) {
            if (PQping(Url("postgres").c_str()) == PQPING_OK) return {};
            int status = 0;
            if (::waitpid(mPostmaster, &status, WNOHANG) == mPostmaster) {
                mPostmaster = -1;
                return "postgres ended at its start: " + LogTail();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return "postgres did not answer within 30 s: " + LogTail();
    }

    std::filesystem::path mDir;
    std::string mPostgres;
    int mUid = -1, mGid = -1;
    pid_t mPostmaster = -1;
    int mDatabases = 0;
};

}  // namespace servertest
