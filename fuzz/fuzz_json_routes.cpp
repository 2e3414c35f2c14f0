// What the JSON routes do with a body: the shape check, the parse, and the record decoders the
// routes run on it (reading data, annotations). Decoders may refuse a body with DecodeError only.

#include "data/annotations.h"
#include "data/models.h"
#include "http/server_util.h"

#include <cstddef>
#include <cstdint>

using namespace velmo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    server::HttpRequest request;
    request.body = QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<Json> body = server::jsonObject(request);
    if (!body)
        return 0;
    for (const char *key : {"email", "password", "token", "pdf_url", "refresh_token", "version", "name", "locale"})
        (void)server::stringField(*body, key);
    const auto attempt = [&](auto decode) {
        try {
            decode();
        } catch (const DecodeError &) { }
    };
    attempt([&] { (void)Progress::fromJson(*body); });
    attempt([&] { (void)ReadingMark::fromJson(*body); });
    attempt([&] { (void)Highlight::fromJson(*body); });
    attempt([&] { (void)Excerpt::fromJson(*body); });
    attempt([&] { (void)Work::fromJson(*body); });
    attempt([&] { (void)Collection::fromJson(*body); });
    return 0;
}
