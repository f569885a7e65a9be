// Headers that most of a target's sources include, parsed once per target into a precompiled
// header (qo_precompiled_headers in QuillOrbit.cmake). Each Qt module's headers come in only
// when the target uses that module, as its compile definitions say.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QUuid>
#include <QVariant>

#ifdef QT_CONCURRENT_LIB
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>
#endif

#ifdef QT_GUI_LIB
#include <QColor>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#endif

#ifdef QT_WIDGETS_LIB
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>
#endif
