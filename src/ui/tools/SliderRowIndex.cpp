/*
 * Builds slider rows into a column and remembers each under the key "section/title", so that a
 * panel can look one up or refresh them all together.
 */
#include "ui/tools/SliderRowIndex.h"

#include <QVBoxLayout>

namespace quillorbit {

DeferredDoubleSliderRow* SliderRowIndex::add(QVBoxLayout* into, const QString& section,
                                             SliderRowSpec spec, std::function<double()> read,
                                             std::function<void(double)> write) {
    // The layout's host is passed as the row's parent; the index keeps a plain pointer and deletes
    // nothing.
    auto* row = new DeferredDoubleSliderRow(std::move(spec), std::move(read), std::move(write),
                                            into->parentWidget());
    into->addWidget(row);
    rows_.append({section + QLatin1Char('/') + row->title(), row});
    return row;
}

DeferredDoubleSliderRow* SliderRowIndex::find(const QString& section, const QString& title) const {
    const QString key = section + QLatin1Char('/') + title;
    // The first match wins when two rows share a key.
    for (const auto& [name, row] : rows_) {
        if (name == key) {
            return row;
        }
    }
    return nullptr;
}

void SliderRowIndex::refreshAll() const {
    for (const auto& entry : rows_) {
        entry.second->refresh();
    }
}

}  // namespace quillorbit
