/*
 * Counts and cuts text by walking grapheme boundaries, so a cut never splits a cluster.
 */
#include "model/TextLength.h"

#include <QTextBoundaryFinder>

namespace quillorbit {

qsizetype TextLength::characterCount(QStringView text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1) {
        ++count;
    }
    return count;
}

QString TextLength::truncated(const QString& text, qsizetype maxCharacters) {
    if (text.size() <= maxCharacters) {
        return text;  // never more characters than code units
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    // Stays 0 for a limit of zero or less, giving an empty string.
    qsizetype end = 0;
    for (qsizetype i = 0; i < maxCharacters; ++i) {
        end = finder.toNextBoundary();
        // The text ran out of boundaries first, so it has fewer characters than the limit.
        if (end == -1) {
            return text;
        }
    }
    return text.left(end);
}

}  // namespace quillorbit
