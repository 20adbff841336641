#pragma once

// nginx from the installed package, run with server/deploy/nginx-skyhop.conf as shipped but for its root,
// its listen line and its instances, in a temporary prefix. Run as root (CI), its workers run as nobody;
// the master gets SIGTERM when this test process dies, so none outlives its test.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace servertest {

class NginxFront {
public:
    // The nginx program, or empty when it is not installed.
    static std::string Program() {
        for (const char* p : {"/usr/sbin/nginx", "/usr/local/sbin/nginx", "/usr/bin/nginx"})
            if (::access(p, X_OK) == 0) return p;
        return {};
    }
    ~NginxFront() { Stop(); }

    // Starts nginx with `workers` worker processes on port in front of the instances, `httpExtra` added to
    // its http block; why not, or empty.
    std::string Start(const std::filesystem::path& prefix, const std::filesystem::path& root, int port,
                      const std::vector<int>& instances, int workers = 2, const std::string& httpExtra = "") {
        namespace fs = std::filesystem;
        mPrefix = prefix;
        std::ifstream in(fs::path(SKYHOP_SOURCE_DIR) / "server/deploy/nginx-skyhop.conf");
        std::string conf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string upstreams;
        for (int p : instances) upstreams += "server 127.0.0.1:" + std::to_string(p) + ";\n    ";
        for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
                 {"server 127.0.0.1:8780;\n    server 127.0.0.1:8781;\n    ", upstreams},
                 {"listen 80;", "listen 127.0.0.1:" + std::to_string(port) + ";"},
                 {"root /srv/skyhop/root;", "root " + root.string() + ";"}}) {
            const auto at = conf.find(from);
            if (at == std::string::npos) return "the shipped configuration has no \"" + from + "\" to change";
            conf.replace(at, from.size(), to);
        }
        fs::create_directories(prefix / "tmp");
        std::string user;
        if (::geteuid() == 0) {
            const passwd* nobody = ::getpwnam("nobody");
            if (!nobody) return "running as root and there is no user nobody for nginx's workers";
            if (::chown((prefix / "tmp").c_str(), nobody->pw_uid, nobody->pw_gid) != 0)
                return "cannot chown tmp";
            const group* g = ::getgrgid(nobody->pw_gid);
            user = "user nobody " + std::string(g ? g->gr_name : "nogroup") + ";\n";
        }
        const std::string p = prefix.string();
        std::ofstream(prefix / "nginx.conf")
            << user << "daemon off;\nworker_processes " << workers << ";\npid " << p
            << "/nginx.pid;\nerror_log " << p
            << "/error.log warn;\nevents { worker_connections 1024; }\nhttp {\n"
            << "    access_log off;\n    sendfile on;\n    tcp_nopush on;\n    keepalive_requests 100000;\n"
            << "    client_body_temp_path " << p << "/tmp/body;\n    proxy_temp_path " << p << "/tmp/proxy;\n"
            << "    fastcgi_temp_path " << p << "/tmp/fastcgi;\n    uwsgi_temp_path " << p << "/tmp/uwsgi;\n"
            << "    scgi_temp_path " << p << "/tmp/scgi;\n"
            << httpExtra << conf << "\n}\n";
        const std::string program = Program();
        std::vector<std::string> args = {program, "-p", p, "-c", p + "/nginx.conf", "-e", p + "/error.log"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        mPid = ::fork();
        if (mPid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        return mPid > 0 ? std::string() : "cannot start nginx";
    }
    // nginx ended already (a configuration it refused): its error log.
    std::string Ended() {
        int status = 0;
        if (mPid > 0 && ::waitpid(mPid, &status, WNOHANG) == mPid) {
            mPid = -1;
            std::ifstream in(mPrefix / "error.log");
            return "nginx ended: " +
                   std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        }
        return {};
    }
    void Stop() {
        if (mPid <= 0) return;
        ::kill(mPid, SIGTERM);
        int status = 0;
        ::waitpid(mPid, &status, 0);
        mPid = -1;
    }

private:
    std::filesystem::path mPrefix;
    pid_t mPid = -1;
};

}  // namespace servertest
