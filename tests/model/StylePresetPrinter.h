#pragma once

#include "model/StylePreset.h"

#include <QJsonDocument>

#include <ostream>

namespace quillorbit {

// GoogleTest prints a preset that fails a comparison as its compact JSON.
inline void PrintTo(const StylePreset& s, std::ostream* os) {
    *os << QJsonDocument(s.toJson()).toJson(QJsonDocument::Compact).toStdString();
}

}  // namespace quillorbit
