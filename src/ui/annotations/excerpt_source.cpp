/*
 * Resolves what to cite for an excerpt, taking record and title from the library article first and
 * filling gaps from the excerpt's saved JSON.
 */
#include "excerpt_source.h"

#include "state/library_controller.h"

namespace velmo {

ExcerptSource excerptSource(const Excerpt &excerpt, const LibraryController *library)
{
    ExcerptSource out;
    const LocalArticlePtr article = library ? library->byId(excerpt.articleId) : nullptr;
    const Json &source = excerpt.source.get();
    if (article) {
        out.record = article->meta.csl.get();
        out.title = article->meta.displayTitle();
        out.inLibrary = true;
    }
    // An article without a record also falls back here. The title falls back separately, so the
    // two can have different origins while inLibrary stays true.
    if (out.record.is_null() && source.is_object())
        if (const Json *csl = json::member(source, "csl"))
            out.record = *csl;
    if (out.title.isEmpty() && source.is_object())
        if (const Json *saved = json::member(source, "title"); saved && saved->is_string())
            out.title = json::toQString(saved->get<std::string>());
    return out;
}

} // namespace velmo
