// The HTTP/1.1 request reader: the input is sent as it is over a loopback connection to a real
// HttpServer (small limits, an admission that spools some bodies to files), the sending side is
// closed, and the server runs until it has answered or dropped the connection.

#include "http/http_server.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryFile>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <memory>

using namespace velmo;
using namespace velmo::server;

namespace {

QCoro::Task<HttpResponse> answer(const HttpRequest &request)
{
    // Reads what a handler reads.
    qint64 size = request.body.size();
    if (request.bodyFile)
        size = request.bodyFile->size();
    Json body = Json::object();
    body["size"] = size;
    body["segments"] = qsizetype(request.segments.size());
    co_return HttpResponse::json(200, body);
}

BodyPolicy admission(const HttpRequest &head)
{
    BodyPolicy policy;
    policy.maxBytes = 4096;
    if (head.segments.value(0) == QLatin1String("file"))
        policy.toFile = true;
    if (head.segments.value(0) == QLatin1String("deny"))
        policy.refusal = HttpResponse::error(401, QStringLiteral("unauthorized"));
    return policy;
}

struct Harness
{
    Harness()
    {
        static int argc = 1;
        static char name[] = "fuzz_http_request";
        static char *argv[] = {name, nullptr};
        app = std::make_unique<QCoreApplication>(argc, argv);
        HttpLimits limits;
        limits.maxHeaderBytes = 8192;
        limits.maxDiscardBytes = 16384;
        limits.headerTimeoutMs = 2000;
        limits.bodyTimeoutMs = 2000;
        server = std::make_unique<HttpServer>(answer, limits);
        server->setAdmission(admission);
        if (!server->listen(QHostAddress::LocalHost, 0))
            abort();
    }
    std::unique_ptr<QCoreApplication> app;
    std::unique_ptr<HttpServer> server;
};

int answered = 0;

} // namespace

// Defined by the seed runner (corpus_main.cpp), absent in the fuzzer.
extern "C" const int velmoFuzzSeedRun __attribute__((weak));

// Inputs the server answered with at least one byte, for the seed runner: a seed left unanswered
// means the exchange itself is broken.
extern "C" int velmoFuzzAnswered()
{
    return answered;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Harness harness;
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(harness.server->port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        close(fd);
        return 0;
    }
    fcntl(fd, F_SETFL, O_NONBLOCK);
    // Qt takes the end of the sending side for the end of the connection, so the input is
    // half-closed only once the server went quiet after answering, or gave no answer within the
    // patience (a request still waiting for bytes then ends). The seed runner is patient; the
    // fuzzer, which makes many such requests, is not.
    const qint64 patienceMs = &velmoFuzzSeedRun ? 5000 : 20;
    size_t sent = 0;
    bool closed = false;
    bool halfClosed = false;
    bool gotAnswer = false;
    int quietRounds = 0;
    char sink[65536];
    QElapsedTimer sinceSent;
    QElapsedTimer timer;
    timer.start();
    // Bounded: a request the server keeps waiting on is abandoned.
    while (!closed && timer.elapsed() < patienceMs + 1000) {
        if (sent < size) {
            const ssize_t n = send(fd, data + sent, size - sent, MSG_NOSIGNAL);
            if (n > 0)
                sent += size_t(n);
            else if (n < 0 && errno != EAGAIN)
                sent = size;
        }
        if (sent == size && !sinceSent.isValid())
            sinceSent.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const ssize_t got = recv(fd, sink, sizeof sink, 0);
        quietRounds = got > 0 ? 0 : quietRounds + 1;
        gotAnswer = gotAnswer || got > 0;
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK))
            closed = true;
        if (!halfClosed && sinceSent.isValid()
            && ((gotAnswer && quietRounds >= 2) || sinceSent.elapsed() >= patienceMs)) {
            shutdown(fd, SHUT_WR);
            halfClosed = true;
        }
    }
    close(fd);
    answered += gotAnswer ? 1 : 0;
    // Let the server see the close and free the connection.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    return 0;
}
