// The multipart/form-data parser of uploads: the first line is the Content-Type header, the rest
// the body.

#include "http/multipart.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView input(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype eol = input.indexOf('\n');
    const QByteArray contentType = (eol < 0 ? input : input.first(eol)).toByteArray();
    const QByteArrayView body = eol < 0 ? QByteArrayView() : input.sliced(eol + 1);
    QByteArray boundary = velmo::server::multipartBoundary(contentType);
    if (boundary.isEmpty())
        boundary = "b";
    const auto parts = velmo::server::parseMultipart(body, boundary);
    if (parts) {
        for (const velmo::server::FormPart &part : *parts) {
            // Every part's data lies inside the body.
            if (!part.data.isEmpty()
                && (part.data.data() < body.data() || part.data.data() + part.data.size() > body.data() + body.size()))
                __builtin_trap();
        }
    }
    return 0;
}
