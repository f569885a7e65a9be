/*
 * Settles the export sheet's names, texts and enabled state in static functions that keep nothing
 * between calls, so the answers depend on the arguments and, for the numbered default name, on
 * what the disk holds at that moment. A finished delivery passes through in two steps: its future
 * is first turned into either a result or a captured exception, and that pair is then turned into
 * the status line, with failures worded in one place. File extensions and profile limits come from
 * ExportProfileRules rather than being repeated here.
 */
#include "ui/editorwindow/ExportSheetLogic.h"

#include "export/ClipboardError.h"
#include "export/ExportError.h"
#include "export/ExportProfileRules.h"
#include "export/GifFrameTiming.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace quillorbit {

// The list is built on the first call and the same object is returned afterwards, so a caller may
// keep the reference instead of copying the cards.
const QList<ExportDestinationCard>& exportDestinationCards() {
    static const QList<ExportDestinationCard> cards = {
        {ExportDestination::file, QStringLiteral("folder"), QStringLiteral("Save Video File"),
         QStringLiteral("Render a video or GIF to a folder you choose.")},
        {ExportDestination::localSharePage, QStringLiteral("play.rectangle.on.rectangle"),
         QStringLiteral("Local Share Page"),
         QStringLiteral("Export video plus an index.html watch page with captions, chapters, "
                        "notes, comments, and reactions.")},
        {ExportDestination::clipboardFile, QStringLiteral("doc.on.clipboard"),
         QStringLiteral("Copy File Reference"),
         QStringLiteral(
             "Copy the exported file reference for apps that accept pasted video files.")},
        {ExportDestination::cloudLink, QStringLiteral("cloud"),
         QStringLiteral("Upload and Copy Link"),
         QStringLiteral("Upload to your configured endpoint and copy the returned share URL.")},
    };
    return cards;
}

// Two calls within the same second give the same name; freshDefaultPath is what tells such exports
// apart.
QString ExportSheetLogic::defaultExportFilename(ExportFormat format, const QDateTime& now) {
    return QStringLiteral("quillorbit_recording_") + QString::number(now.toSecsSinceEpoch()) +
           QLatin1Char('.') + ExportProfileRules::extension(format);
}

QString ExportSheetLogic::freshDefaultPath(const QString& folder, ExportFormat format,
                                           const QDateTime& now) {
    const QDir dir(folder);
    const QString name = defaultExportFilename(format, now);
    QString path = dir.filePath(name);
    const QString base = QFileInfo(name).completeBaseName();
    // exists() follows links and is false for a dangling one, hence the separate isSymLink() test.
    // Each try starts again from the unnumbered base, so a taken " 2" leads to " 3" and not to " 2
    // 3". Nothing is created here, so the name is free only as of this check.
    for (int n = 2; QFileInfo(path).exists() || QFileInfo(path).isSymLink(); ++n) {
        path = dir.filePath(base + QLatin1Char(' ') + QString::number(n) + QLatin1Char('.') +
                            ExportProfileRules::extension(format));
    }
    return path;
}

QString ExportSheetLogic::replacingExtension(const QString& path, ExportFormat format) {
    const QFileInfo info(path);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Only a dot after the first character starts an extension: "a.b.mov" keeps "a.b", while
    // ".clip" has its dot at index 0 and is kept whole before the new extension is added.
    const QString base = dot > 0 ? name.left(dot) : name;
    return QDir(info.path())
        .filePath(base + QLatin1Char('.') + ExportProfileRules::extension(format));
}

QString ExportSheetLogic::gifFrameText(const ExportProfile& profile) {
    // The profile is sanitized first so that the sentence quotes the adjusted size and rate, not
    // the raw input.
    const ExportProfile p = ExportProfileRules::sanitizedProfile(profile);
    // The rate is written with at most four significant digits and no trailing zeros: 33.3333
    // reads "33.33" and 15 reads "15".
    return QStringLiteral("The GIF will be %1 × %2 at %3 frames per second.")
        .arg(p.width)
        .arg(p.height)
        .arg(QString::number(GifFrameTiming::frameRate(p.fps), 'g', 4));
}

bool ExportSheetLogic::canStartExport(const ExportState& s) {
    // A pending start blocks as much as a running export does, which closes the gap between the
    // click and the controller's answer.
    if (s.isExporting || s.startPending || s.isUploading || !s.hasProject) {
        return false;
    }
    if (s.destination == ExportDestination::cloudLink && !s.uploadAvailable) {
        return false;
    }
    // Clipboard and upload exports need no chosen path; a file and a local share page do, because
    // the page's folder is made beside the video.
    return s.destination == ExportDestination::clipboardFile ||
           s.destination == ExportDestination::cloudLink || s.hasOutputURL;
}

QString ExportSheetLogic::destinationDetailText(ExportDestination destination,
                                                const std::optional<QUrl>& outputURL,
                                                bool uploadAvailable, bool hasEndpoint) {
    switch (destination) {
        case ExportDestination::file:
            if (outputURL) {
                return QStringLiteral("Export will be saved as ") + outputURL->fileName() +
                       QLatin1Char('.');
            }
            return QStringLiteral("Choose a location before exporting.");
        case ExportDestination::localSharePage:
            return QStringLiteral(
                "Exports the video, creates a local share folder beside it, and copies the "
                "index.html file link.");
        case ExportDestination::clipboardFile:
            return QStringLiteral(
                "The video is rendered to a temporary file, then copied as a file reference "
                "that file managers can paste. This does not copy raw video bytes.");
        case ExportDestination::cloudLink:
            // The missing endpoint is tested before the unusable one; in the other order, a user
            // who has set nothing would be told that the address has the wrong form.
            if (!hasEndpoint) {
                return QStringLiteral("Set QUILLORBIT_UPLOAD_ENDPOINT to enable cloud links.");
            }
            if (!uploadAvailable) {
                return QStringLiteral(
                    "QUILLORBIT_UPLOAD_ENDPOINT must be an https address, or http to this "
                    "computer.");
            }
            return QStringLiteral(
                "Endpoint and optional authorization come from your local launch environment.");
    }
    return {};
}

QString ExportSheetLogic::exportFailureMessage(std::exception_ptr error) {
    // Rethrowing is the way to sort a stored exception by type. The pointer must not be null, and
    // the handlers are tried from top to bottom, so the specific types have to stay above
    // std::exception and the catch-all.
    try {
        std::rethrow_exception(error);
    } catch (const ClipboardError&) {
        // Clipboard errors carry no message of their own.
        return QStringLiteral("Export failed: The clipboard did not accept the content.");
    } catch (const Error& e) {
        // A cancellation travels as an Error too, so it is picked out here to keep the "Export
        // failed" prefix off something the user asked for.
        if (ExportError::isCancellation(e)) {
            return QStringLiteral("Export cancelled.");
        }
        return QStringLiteral("Export failed: ") + e.userMessage();
    } catch (const std::exception& e) {
        return QStringLiteral("Export failed: ") + QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Export failed: Unknown error.");
    }
}

// Blocks until the future has finished, so on the interface thread it belongs after the finished
// signal. On return exactly one of result and error is set, which outcomeText relies on when it
// tests the result alone.
ExportSheetLogic::DeliveryOutcome ExportSheetLogic::deliveryOutcome(
    QFuture<ExportDelivery::Result> future) {
    DeliveryOutcome outcome;
    try {
        future.waitForFinished();  // rethrows the delivery's failure
        // A cancelled future may hold no exception and no result to read. Throwing here sends that
        // case through the same catch as real failures, so the error is never left null.
        if (future.isCanceled() || future.resultCount() == 0) {
            throw ExportError::cancelled();
        }
        outcome.result = future.result();
    } catch (...) {
        outcome.error = std::current_exception();
    }
    return outcome;
}

QString ExportSheetLogic::outcomeText(ExportDestination destination,
                                      const DeliveryOutcome& outcome) {
    if (!outcome.result) {
        return exportFailureMessage(outcome.error);
    }
    const ExportDelivery::Result& result = *outcome.result;
    const bool silent = result.missedRecordingSound;
    QString text;
    switch (destination) {
        case ExportDestination::file:
            // This case returns at once because its wording about missing sound is part of the
            // prefix; the other destinations leave the switch and get the extra sentence appended
            // below. An absent URL yields an empty name instead of an exception.
            return (silent ? QStringLiteral("Export completed without the recording's sound: ")
                           : QStringLiteral("Export completed: ")) +
                   result.file.value_or(QUrl()).fileName();
        case ExportDestination::localSharePage:
            text = QStringLiteral("Created local share page and copied its file link: ") +
                   result.sharePage.value_or(QUrl()).fileName();
            break;
        case ExportDestination::clipboardFile:
            text = QStringLiteral("Copied exported file reference to clipboard.");
            break;
        case ExportDestination::cloudLink:
            text = QStringLiteral("Uploaded and copied share link: ") +
                   result.link.value_or(QUrl()).toString();
            break;
    }
    if (silent) {
        text += QStringLiteral(" The recording's sound could not be read and is not in the video.");
    }
    return text;
}

// Unlike exportFailureMessage, this gives cancellations no wording of their own and puts the case
// name first. The pointer must not be null here either.
QString ExportSheetLogic::errorDescription(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const Error& e) {
        return e.caseName() + QStringLiteral(": ") + e.userMessage();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

QString ExportSheetLogic::progressText(int value) {
    return QStringLiteral("Exporting… ") + percentText(value / 1000.0);
}

QString ExportSheetLogic::percentText(double fraction) {
    // The small addend offsets binary rounding before the floor: 0.29 * 100 comes out just below
    // 29 and would otherwise show as 28%. NaN and infinities count as 0, and the clamp below turns
    // 1.2 into 100%.
    const double percent = std::isfinite(fraction) ? std::floor(fraction * 100.0 + 1e-9) : 0;
    return QString::number(static_cast<int>(std::clamp(percent, 0.0, 100.0))) + QLatin1Char('%');
}

}  // namespace quillorbit
