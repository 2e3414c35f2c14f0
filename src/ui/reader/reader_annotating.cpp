// ReaderModel's annotating: the selection turned into an anchor on the original text, the selection
// bar's actions (highlight, reference, copy), the flash of a just-saved excerpt, the side panel's
// state and the removal of a tapped highlight.

#include "app/messages.h"
#include "reader_model.h"
#include "reading/anchor.h"
#include "side_panel_model.h"
#include "state/annotations_controller.h"

namespace velmo {

// --- Where the selection is ----------------------------------------------------------------------

ReaderModel::SelectionPlace ReaderModel::whereSelected() const
{
    // Collects the blocks on screen, then picks the one nearest the selection as a hint for
    // anchorFor().
    SelectionPlace place;
    QList<VisibleItem> onScreen;
    for (const VisibleItem &item : m_visible)
        if (item.trailing > 0 && item.leading < 1) {
            onScreen.append(item);
            place.blocks.insert(item.index);
        }
    // The fallback when the geometry cannot tell: a list without height, which would also divide
    // by zero below, or nothing on screen.
    place.hint = m_currentBlock;
    if (m_listBox.height() <= 0 || onScreen.isEmpty())
        return place;
    // Brings the selection's anchor point to the scale of leading and trailing, where 0 is the top
    // of the list and 1 its bottom. With the list at 100 and 800 high, a y of 300 becomes 0.25.
    const double y = (m_selection->primaryAnchor().y() - m_listBox.top()) / m_listBox.height();
    const auto containing = std::find_if(onScreen.cbegin(), onScreen.cend(),
        [y](const VisibleItem &item) { return item.leading <= y && y <= item.trailing; });
    if (containing != onScreen.cend()) {
        place.hint = containing->index;
        return place;
    }
    // The point lies in a gap between blocks or beyond them, so the block whose top edge is
    // closest is taken.
    const auto nearest = std::min_element(onScreen.cbegin(), onScreen.cend(),
        [y](const VisibleItem &a, const VisibleItem &b) { return std::abs(a.leading - y) < std::abs(b.leading - y); });
    place.hint = nearest->index;
    return place;
}

std::optional<ReaderModel::SelectedPassage> ReaderModel::selectedPassage(bool wholeSentences) const
{
    const ArticleContent *target = shown();
    // Nothing selected or nothing loaded ends quietly; the message at the end is for a selection
    // that could not be placed.
    if (!m_selection->hasSelection() || !m_content || !target)
        return std::nullopt;
    const QString selected = m_selection->selectedText();
    const SelectionPlace place = whereSelected();
    // An empty set would rule out every block, so with nothing known to be on screen the search is
    // left unrestricted.
    const std::optional<QSet<qint64>> only
        = place.blocks.isEmpty() ? std::nullopt : std::optional<QSet<qint64>>(place.blocks);
    // The anchor refers to the content on screen, which may be the translation; the branches below
    // make it one on the original. `wholeSentences` matters only when the translation is shown.
    const std::optional<Anchor> found = anchorFor(*target, selected, place.hint, only);
    if (found && translationShown()) {
        const Anchor original = m_translation->toOriginal(*found, *m_content, wholeSentences);
        const QString text = textAt(*m_content, original);
        // Blank original text falls through to the message, as there would be nothing to save.
        if (!text.trimmed().isEmpty()) {
            // Mapped forward again from the original anchor, so that the translated text matches
            // the passage kept and not just the words selected. If that is blank, the cleaned
            // selection stands in.
            const QString translated = textAt(*m_translatedContent, m_translation->toTranslated(original)).trimmed();
            return SelectedPassage{original, text, translated.isEmpty() ? cleanSelection(selected) : translated};
        }
    } else if (found) {
        // With the original shown the translation is an extra: without one, or with no text at
        // that place, the passage is still returned.
        std::optional<QString> translated;
        if (m_translation && m_translatedContent) {
            const QString text = textAt(*m_translatedContent, m_translation->toTranslated(*found));
            if (!text.isEmpty())
                translated = text;
        }
        return SelectedPassage{*found, cleanSelection(selected), translated};
    }
    Messages::instance()->show(
        text(QT_TRANSLATE_NOOP("ReaderModel", "Could not highlight this excerpt — try selecting a larger portion")));
    return std::nullopt;
}

// --- The selection bar's actions -----------------------------------------------------------------

void ReaderModel::highlightSelection()
{
    // The passage has to be read before clear(), as it comes from the live selection. The
    // selection is cleared even when no passage was found.
    const std::optional<SelectedPassage> passage = selectedPassage(false);
    m_selection->clear();
    if (passage && m_annotations)
        m_annotations->addHighlight(m_articleId, passage->anchor, passage->text);
}

void ReaderModel::referenceSelection(bool openSheet)
{
    const std::optional<SelectedPassage> passage = selectedPassage(true);
    m_selection->clear();
    if (!passage || !m_annotations || !m_settings)
        return;
    const std::optional<Work> work = SidePanelModel::currentWork(*m_annotations, *m_settings);
    // Saving directly needs the panel on screen, a current work to file the excerpt under, and no
    // request for the sheet. In any other case the passage goes out with the signal and nothing is
    // saved here.
    if (panelShown() && work && !openSheet) {
        const Excerpt excerpt = m_annotations->saveExcerpt(passage->anchor, m_articleId, passage->text, work->id);
        flashSaved(excerpt.id);
        return;
    }
    // The anchor is flattened into plain values for the receiver; a passage without a translation
    // sends an empty string.
    Q_EMIT saveSheetRequested({{QStringLiteral("startBlock"), passage->anchor.startBlock},
        {QStringLiteral("startOffset"), passage->anchor.startOffset},
        {QStringLiteral("endBlock"), passage->anchor.endBlock},
        {QStringLiteral("endOffset"), passage->anchor.endOffset}, {QStringLiteral("text"), passage->text},
        {QStringLiteral("translated"), passage->translated.value_or(QString())}});
}

void ReaderModel::copySelection()
{
    m_selection->hideToolbar();
    m_selection->copy();
}

void ReaderModel::flashSaved(const QString &excerptId)
{
    if (m_closed || excerptId.isEmpty())
        return;
    // Restarted even for the excerpt already flashing, so saving it again prolongs the flash
    // without another change signal.
    m_flashTimer.start(m_durations.flash);
    if (m_flashId != excerptId) {
        m_flashId = excerptId;
        Q_EMIT flashIdChanged();
    }
}

// --- The side panel and tapped highlights --------------------------------------------------------

void ReaderModel::setWide(bool wide)
{
    if (m_wide == wide)
        return;
    m_wide = wide;
    Q_EMIT panelChanged();
}

bool ReaderModel::panelOpen() const
{
    // The settings hold the state when there are any; m_panelOpen serves only a reader without
    // them. setPanelOpen() writes by the same choice.
    return m_settings ? m_settings->readerPanelOpen() : m_panelOpen;
}

void ReaderModel::setPanelOpen(bool open)
{
    // Compared through panelOpen(), so the check looks at whichever store is in use.
    if (panelOpen() == open)
        return;
    if (m_settings)
        m_settings->setReaderPanelOpen(open);
    else
        m_panelOpen = open;
    Q_EMIT panelChanged();
}

void ReaderModel::removeHighlight(const QString &highlightId)
{
    if (m_annotations && !highlightId.isEmpty())
        m_annotations->removeHighlight(highlightId);
}

} // namespace velmo
