// Load on the real server from a second process (this program, started with --load): keep-alive
// connections, each on its own thread, send one request after another for a fixed time. Reports
// requests per second and the 99th percentile of latency; the server's /health is compared with a
// one-worker nginx serving a file of the same size, measured first in the same run.

#include "accounts/crypto.h"
#include "generated_library.h"
#include "storage/sqlite_store.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace velmo;
using namespace velmo::server;

namespace {

constexpr int connections = 32;
constexpr int articleConnections = 8;
// Used twice in load(): passed to the client as its running time and used as the divisor for
// requests per second, so both must come from this one value.
constexpr double seconds = 2.0;
// Sent in plain text by runLoad(); dataDir() stores a session under its hash, so the two uses must
// stay the same string.
const char *const token = "bench-token";

using Clock = std::chrono::steady_clock;

// The load client: `connections` threads, each with one keep-alive connection. Prints
// "<requests> <p99 microseconds> <errors>".
int runLoad(quint16 port, const QByteArray &path, int clients, double duration)
{
    const std::string request = "GET " + path.toStdString() + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer "
        + token + "\r\n\r\n";
    // Shared by the client threads, hence atomic. The latencies need no lock: a thread appends
    // only to its own inner vector, the outer one is sized beforehand, and both are read after the
    // joins.
    std::atomic<long> errors = 0;
    std::vector<std::vector<int>> latencies(static_cast<size_t>(clients));
    // One deadline for the whole run, set before the threads start, so connecting uses up part of
    // the time. It is checked only between requests: one already sent is read to its end and
    // counted.
    const auto end = Clock::now() + std::chrono::duration<double>(duration);
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        // The index is captured by value because the loop changes c while the threads run.
        threads.emplace_back([&, c] {
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            // Turns off Nagle's algorithm, so that a small request leaves at once and the latency
            // holds no wait for an acknowledgement.
            const int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(port);
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
                ++errors;
                ::close(fd);
                return;
            }
            std::string buffer;
            buffer.reserve(1 << 20);
            char chunk[65536];
            while (Clock::now() < end) {
                const auto start = Clock::now();
                // MSG_NOSIGNAL turns a write to a closed connection into an error return; without
                // it SIGPIPE would end the whole client. A short write also counts as a failure
                // and ends this connection.
                if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != ssize_t(request.size())) {
                    ++errors;
                    break;
                }
                // One answer: its head, then Content-Length bytes.
                size_t headEnd = std::string::npos;
                size_t total = 0;
                bool failed = false;
                while (true) {
                    const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
                    // Zero means that the server closed the connection, a negative value that the
                    // read failed; either way the answer is incomplete and the thread stops.
                    if (got <= 0) {
                        failed = true;
                        break;
                    }
                    buffer.append(chunk, size_t(got));
                    if (headEnd == std::string::npos) {
                        // Searches the whole buffer, not just the new chunk, because the blank
                        // line that ends the head may be split between two reads.
                        headEnd = buffer.find("\r\n\r\n");
                        if (headEnd == std::string::npos)
                            continue;
                        const size_t at = buffer.find("Content-Length: ");
                        // The 4 is the blank line's "\r\n\r\n" and the 16 the length of
                        // "Content-Length: ". With headEnd 100 and a length of 32, total is 136.
                        // The test against headEnd also covers a header that is not found, as npos
                        // is the largest size_t.
                        total = headEnd + 4 + (at < headEnd ? std::stoul(buffer.substr(at + 16)) : 0);
                        // In "HTTP/1.1 200 OK" the status code starts at index 9. Another status
                        // counts as an error, but the answer is still read to its end, so the
                        // connection stays in step for the next request.
                        if (buffer.compare(9, 3, "200") != 0)
                            ++errors;
                    }
                    if (buffer.size() >= total)
                        break;
                }
                if (failed) {
                    ++errors;
                    break;
                }
                // Removes just this answer and keeps the buffer's capacity; leftover bytes would
                // be taken for the head of the next one.
                buffer.erase(0, total);
                latencies[size_t(c)].push_back(
                    int(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count()));
            }
            ::close(fd);
        });
    }
    for (std::thread &t : threads)
        t.join();
    std::vector<int> all;
    for (const auto &l : latencies)
        all.insert(all.end(), l.begin(), l.end());
    std::sort(all.begin(), all.end());
    // The index is rounded down: 150 samples give 148.5, so all[148], the 149th smallest. Without
    // samples the result is 0.
    const int p99 = all.empty() ? 0 : all[std::min(all.size() - 1, size_t(double(all.size()) * 0.99))];
    printf("%zu %d %ld\n", all.size(), p99, errors.load());
    return 0;
}

// Port 0 lets the system choose a free port. The probe closes when the function returns, which
// leaves the port to the server started next.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

bool waitForPort(quint16 port)
{
    // Up to 200 tries with a new socket for each. While connections are refused at once, the
    // pauses add up to about 5 seconds; the connection that succeeds is dropped on return.
    for (int i = 0; i < 200; ++i) {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, port);
        if (s.waitForConnected(100))
            return true;
        QThread::msleep(25);
    }
    return false;
}

struct LoadResult
{
    double rps = 0;
    double p99Ms = 0;
    long errors = 0;
};

LoadResult load(quint16 port, const QByteArray &path, int clients)
{
    QProcess client;
    // Starts this same executable again. The five arguments and the program name make the argc of
    // 6 that main() checks for, in the order it reads them.
    client.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--load"), QString::number(port), QString::fromLatin1(path), QString::number(clients),
                  QString::number(seconds)});
    client.waitForFinished(int(seconds * 1000) + 30000);
    const QList<QByteArray> parts = client.readAllStandardOutput().trimmed().split(' ');
    LoadResult r;
    if (parts.size() == 3) {
        // The client prints a count and microseconds: 20,000 requests in 2 seconds become 10,000
        // per second, and 1,250 microseconds become 1.25 ms.
        r.rps = parts[0].toDouble() / seconds;
        r.p99Ms = parts[1].toDouble() / 1000;
        r.errors = parts[2].toLong();
    }
    return r;
}

void report(benchmark::State &state, const LoadResult &r)
{
    state.counters["req_per_s"] = r.rps;
    state.counters["p99_ms"] = r.p99Ms;
    // A single error marks the benchmark as failed, since rates that include failed requests
    // cannot be compared.
    if (r.errors > 0)
        state.SkipWithError("requests failed");
}

// The data directory: one account with a session for `token` and 10,000 ready articles.
QTemporaryDir &dataDir()
{
    // Filled on the first call and shared by the later server runs, so the 10,000 inserts are paid
    // for once. The folder is removed when the program exits.
    static QTemporaryDir dir = [] {
        QTemporaryDir d;
        SqliteStore store(d.filePath(QStringLiteral("velmo.sqlite")));
        UserRecord user;
        user.id = QStringLiteral("bench-user");
        user.email = QStringLiteral("bench@example.org");
        user.name = QStringLiteral("Bench");
        user.emailVerified = true;
        // 2^40 bytes, or 1 TiB; the LL suffix is needed because shifting a 32-bit int by 40 is
        // undefined.
        user.storageQuotaBytes = 1LL << 40;
        store.createUser(user);
        const qint64 far = 4'000'000'000'000LL;
        store.createSession({QStringLiteral("bench-session"), user.id, far, far, far},
                            crypto::tokenHash(QString::fromLatin1(token)), crypto::tokenHash(QStringLiteral("refresh")));
        // The fixed seed repeats the same random sequence in every run, which keeps results
        // comparable between runs.
        std::mt19937 rng(7);
        for (int i = 0; i < 10'000; ++i) {
            ArticleRecord r;
            r.userId = user.id;
            r.article.id = QStringLiteral("article-%1").arg(i);
            r.article.filename = QStringLiteral("paper-%1.pdf").arg(i);
            // Must be set before the CSL record below, which dereferences the title.
            r.article.title = bench::phrase(rng, 8);
            r.article.status = ArticleStatus::ready;
            r.article.createdAt = 1'700'000'000'000LL + i;
            r.article.topics = {bench::phrase(rng, 1), bench::phrase(rng, 2)};
            r.article.csl = SharedJson(bench::cslRecord(rng, *r.article.title, i));
            r.article.cslIncomplete = false;
            store.insertArticle(r);
        }
        return d;
    }();
    return dir;
}

// Written by BM_NginxStatic and read by BM_Server. Zero means that nginx was not measured, and the
// x_nginx counter is then left out.
double nginxHealthRps = 0;

void BM_NginxStatic(benchmark::State &state)
{
    // Given a list of folders, findExecutable searches only those and not PATH.
    const QString nginx = QStandardPaths::findExecutable(QStringLiteral("nginx"), {QStringLiteral("/usr/sbin")});
    if (nginx.isEmpty()) {
        state.SkipWithError("nginx is not installed (apt-get install nginx-light)");
        return;
    }
    QTemporaryDir prefix;
    // nginx does not create the folder of its error log, so it has to exist before the start.
    QDir().mkpath(prefix.filePath(QStringLiteral("logs")));
    QDir().mkpath(prefix.filePath(QStringLiteral("html")));
    QFile health(prefix.filePath(QStringLiteral("html/health")));
    health.open(QIODevice::WriteOnly);
    health.write(R"({"status":"ok","version":"0.0.0"})");
    health.close();
    const quint16 port = freePort();
    QFile conf(prefix.filePath(QStringLiteral("nginx.conf")));
    // "daemon off" keeps nginx as the direct child that terminate() signals. The huge
    // keepalive_requests stops nginx from closing a connection after its usual number of requests,
    // which the client would count as an error.
    conf.open(QIODevice::WriteOnly);
    // As root, nginx's worker would drop to a user that cannot read the temporary folder.
    conf.write(QStringLiteral("%3worker_processes 1; daemon off; pid %1/nginx.pid; error_log %1/logs/error.log;\n"
                              "events { worker_connections 1024; }\n"
                              "http { access_log off; keepalive_requests 100000000; server { listen 127.0.0.1:%2; "
                              "root %1/html; default_type application/json; } }\n")
                   .arg(prefix.path())
                   .arg(port)
                   .arg(::geteuid() == 0 ? QStringLiteral("user root; ") : QString())
                   .toUtf8());
    conf.close();
    // Declared after prefix and so destroyed before it: on the early return QProcess kills nginx
    // before its folder is deleted.
    QProcess server;
    server.start(nginx, {QStringLiteral("-p"), prefix.path(), QStringLiteral("-c"), conf.fileName()});
    if (!waitForPort(port)) {
        state.SkipWithError("nginx did not start");
        return;
    }
    LoadResult r;
    for (auto _ : state)
        r = load(port, "/health", connections);
    nginxHealthRps = r.rps;
    report(state, r);
    server.terminate();
    server.waitForFinished();
}

void BM_Server(benchmark::State &state, const QByteArray &path, int clients)
{
    const QString dir = dataDir().path();
    const quint16 port = freePort();
    // VELMO_BENCH_SERVER names another build's server to compare with (one without --threads).
    const QString other = qEnvironmentVariable("VELMO_BENCH_SERVER");
    QStringList arguments{QStringLiteral("--data"), dir, QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(port)};
    // The benchmark's argument is the thread count. Another server does not get the option, so its
    // runs for 2 and 4 threads are skipped instead of repeating the first.
    if (other.isEmpty())
        arguments << QStringLiteral("--threads") << QString::number(state.range(0));
    else if (state.range(0) != 1)
        return state.SkipWithError("the other server runs on one thread only");
    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(other.isEmpty() ? QStringLiteral(VELMO_SERVER_EXE) : other, arguments);
    if (!waitForPort(port)) {
        state.SkipWithError("velmo-server did not start");
        return;
    }
    LoadResult r;
    for (auto _ : state)
        r = load(port, path, clients);
    report(state, r);
    // A ratio of rates: 45,000 against nginx's 90,000 gives 0.5. Only /health has an nginx
    // counterpart.
    if (path == "/health" && nginxHealthRps > 0)
        state.counters["x_nginx"] = r.rps / nginxHealthRps;
    server.terminate();
    server.waitForFinished();
}

void BM_ServerHealth(benchmark::State &state)
{
    BM_Server(state, "/health", connections);
}

void BM_ServerArticles(benchmark::State &state)
{
    BM_Server(state, "/articles", articleConnections);
}

} // namespace

// Benchmarks run in the order they are registered, so this one must stay first for the nginx rate
// to be known to BM_ServerHealth. One iteration is enough, as it is already a timed run with many
// requests.
BENCHMARK(BM_NginxStatic)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_ServerHealth)->Arg(1)->Arg(2)->Arg(4)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_ServerArticles)->Arg(1)->Arg(2)->Arg(4)->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char **argv)
{
    // Checked before Qt and the benchmark library start, so the child process only sends load and
    // its standard output holds nothing but the line load() parses.
    if (argc == 6 && std::strcmp(argv[1], "--load") == 0)
        return runLoad(quint16(std::atoi(argv[2])), argv[3], std::atoi(argv[4]), std::atof(argv[5]));
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
