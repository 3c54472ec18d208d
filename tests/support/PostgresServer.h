#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace halden::test {

// A PostgreSQL server of a test program's own, from the installed package's initdb and
// pg_ctl: its cluster in a scratch folder, listening on a Unix socket in that folder only
// (no TCP port, so servers of programs run at once never meet), stopped and removed with
// this object. The server refuses to run as root, so under root it runs as the package's
// postgres user.
class PostgresServer {
public:
    // Starts the server. Where the package's programs are missing, nothing is started and
    // available() is false. Throws std::runtime_error with the server's log when they are
    // there but the server does not start.
    PostgresServer();
    ~PostgresServer();
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    // The one server of a test program, started on first use and stopped at its exit.
    static PostgresServer& shared();

    bool available() const { return started_; }
    // Why the server is not available, for a skipped test to say.
    const std::string& missingReason() const { return missing_; }

    // The URL of a database of the server; "postgres" is there from the start.
    std::string url(const std::string& database = "postgres") const;
    // A fresh, empty database of a name no other has had; its URL.
    std::string createDatabase();

private:
    struct Account {
        bool drop = false; // run as the account below rather than as this process
        unsigned uid = 0;
        unsigned gid = 0;
        std::string name;
    };

    // Runs one of the package's programs as the server's account; throws with its output
    // and the server's log when it fails.
    void run(const std::string& program, const std::vector<std::string>& arguments) const;
    void stop() noexcept;

    std::filesystem::path binDir_;
    std::filesystem::path folder_;
    Account account_;
    std::string missing_;
    bool started_ = false;
    int databases_ = 0;
};

} // namespace halden::test
