// The client's decoders of what a server sends: article records, annotations, converted content,
// translations and search pages. The first byte picks the decoder; a malformed document may only
// be refused with DecodeError.

#include "data/annotations.h"
#include "data/models.h"
#include "data/search.h"
#include "reading/content.h"
#include "reading/translation.h"

#include <cstddef>
#include <cstdint>

using namespace velmo;

namespace {

void decode(uint8_t which, const QByteArray &bytes)
{
    switch (which % 6) {
    case 0:
        (void)ArticleContent::parse(bytes);
        return;
    case 1:
        (void)ArticleTranslation::parse(bytes);
        return;
    default:
        break;
    }
    Json value;
    try {
        value = json::parse(bytes);
    } catch (const DecodeError &) {
        return;
    }
    switch (which % 6) {
    case 2:
        (void)Article::fromJson(value);
        (void)LocalArticle::fromJson(value);
        return;
    case 3:
        (void)SearchPage::fromJson(value);
        return;
    case 4:
        (void)Highlight::fromJson(value);
        (void)Excerpt::fromJson(value);
        return;
    default:
        (void)Work::fromJson(value);
        (void)Collection::fromJson(value);
        return;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    try {
        decode(data[0], QByteArray(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1)));
    } catch (const DecodeError &) { }
    return 0;
}
