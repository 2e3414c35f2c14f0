pragma Singleton
import QtQml

// The labels of the five reading states (and "All" for no state) in the interface's language, from
// the same catalogue entries the C++ side uses.
QtObject {
    readonly property var order: ["notStarted", "want", "reading", "read", "abandoned"]

    function label(state) {
        switch (state) {
        case "notStarted": return qsTranslate("ReadingState", "Not started")
        case "want": return qsTranslate("ReadingState", "Want to read")
        case "reading": return qsTranslate("ReadingState", "Reading")
        case "read": return qsTranslate("ReadingState", "Read")
        case "abandoned": return qsTranslate("ReadingState", "Abandoned")
        default: return qsTranslate("ShelfFilters", "All")
        }
    }
}
