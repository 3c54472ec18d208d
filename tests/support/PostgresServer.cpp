#include "tests/support/PostgresServer.h"

#include <libpq-fe.h>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace halden::test {

namespace fs = std::filesystem;

namespace {

bool holdsPrograms(const fs::path& dir) {
    return access((dir / "initdb").c_str(), X_OK) == 0 &&
           access((dir / "pg_ctl").c_str(), X_OK) == 0;
}

// Debian keeps each major version's programs in /usr/lib/postgresql/<version>/bin, off the
// PATH; the highest version there, else the PATH's.
fs::path findPrograms() {
    fs::path best;
    double bestVersion = -1;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", error)) {
        const std::string name = entry.path().filename().string();
        char* end = nullptr;
        const double version = std::strtod(name.c_str(), &end);
        if (end == name.c_str() || *end != '\0' || !holdsPrograms(entry.path() / "bin")) {
            continue;
        }
        if (version > bestVersion) {
            bestVersion = version;
            best = entry.path() / "bin";
        }
    }
    if (!best.empty()) {
        return best;
    }
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path != nullptr ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        if (!dir.empty() && holdsPrograms(dir)) {
            return dir;
        }
    }
    return {};
}

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

} // namespace

PostgresServer::PostgresServer() {
    binDir_ = findPrograms();
    if (binDir_.empty()) {
        missing_ = "PostgreSQL's initdb and pg_ctl are not installed (Debian: the postgresql "
                   "package)";
        return;
    }
    if (geteuid() == 0) {
        const passwd* user = getpwnam("postgres");
        if (user == nullptr) {
            missing_ = "PostgreSQL refuses to run as root, and there is no postgres user to "
                       "run it as";
            return;
        }
        account_ = {true, user->pw_uid, user->pw_gid, user->pw_name};
    }

    std::string pattern = (fs::temp_directory_path() / "halden-pg-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a scratch folder for PostgreSQL");
    }
    folder_ = pattern;
    if (account_.drop && chown(folder_.c_str(), account_.uid, account_.gid) != 0) {
        fs::remove_all(folder_);
        throw std::runtime_error("cannot give " + folder_.string() + " to the postgres user");
    }
    try {
        // A scratch cluster: nothing of it needs to survive a crash of the machine.
        run("initdb", {"-D", (folder_ / "data").string(), "-A", "trust", "-U", "postgres", "-E",
                       "UTF8", "--locale=C", "--no-sync"});
        run("pg_ctl", {"-D", (folder_ / "data").string(), "-l", (folder_ / "server.log").string(),
                       "-w", "-o", "-k " + folder_.string() + " -c listen_addresses=''", "start"});
        started_ = true;
    } catch (...) {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
        throw;
    }
}

PostgresServer::~PostgresServer() {
    stop();
}

PostgresServer& PostgresServer::shared() {
    static PostgresServer server;
    return server;
}

void PostgresServer::stop() noexcept {
    if (started_) {
        try {
            run("pg_ctl", {"-D", (folder_ / "data").string(), "-m", "fast", "-w", "stop"});
        } catch (...) {
            // Removing the folder takes the socket away; the server then stops on its own.
        }
        started_ = false;
    }
    if (!folder_.empty()) {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
}

void PostgresServer::run(const std::string& program,
                         const std::vector<std::string>& arguments) const {
    const std::string executable = (binDir_ / program).string();
    const fs::path output = folder_ / (program + ".out");
    std::vector<std::string> words{executable};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    const int outputFd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (outputFd < 0 || (account_.drop && fchown(outputFd, account_.uid, account_.gid) != 0)) {
        if (outputFd >= 0) {
            close(outputFd);
        }
        throw std::runtime_error("cannot write " + output.string());
    }
    const pid_t child = fork();
    if (child == 0) {
        if (account_.drop && (initgroups(account_.name.c_str(), account_.gid) != 0 ||
                              setgid(account_.gid) != 0 || setuid(account_.uid) != 0)) {
            _exit(126);
        }
        if (chdir(folder_.c_str()) != 0 || dup2(outputFd, STDOUT_FILENO) < 0 ||
            dup2(outputFd, STDERR_FILENO) < 0) {
            _exit(126);
        }
        execv(executable.c_str(), argv.data());
        _exit(127);
    }
    close(outputFd);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        throw std::runtime_error(program + " failed (status " + std::to_string(status) + "):\n" +
                                 readFile(output) + "\nServer log:\n" +
                                 readFile(folder_ / "server.log"));
    }
}

std::string PostgresServer::url(const std::string& database) const {
    return "postgresql:///" + database + "?host=" + folder_.string() + "&user=postgres";
}

std::string PostgresServer::createDatabase() {
    // A name of digits and lower-case letters only, so it needs no quoting in SQL.
    const std::string name =
        "ledger_" + std::to_string(getpid()) + "_" + std::to_string(++databases_);
    const std::unique_ptr<PGconn, decltype(&PQfinish)> connection(PQconnectdb(url().c_str()),
                                                                  &PQfinish);
    if (PQstatus(connection.get()) != CONNECTION_OK) {
        throw std::runtime_error("cannot reach the tests' PostgreSQL server: " +
                                 std::string(PQerrorMessage(connection.get())));
    }
    const std::unique_ptr<PGresult, decltype(&PQclear)> result(
        PQexec(connection.get(), ("CREATE DATABASE " + name).c_str()), &PQclear);
    if (PQresultStatus(result.get()) != PGRES_COMMAND_OK) {
        throw std::runtime_error("cannot create the database " + name + ": " +
                                 PQresultErrorMessage(result.get()));
    }
    return url(name);
}

} // namespace halden::test
