// The test executables' precompiled header: the common one, GoogleTest and Qt's test helpers.
#pragma once

#include "Common.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#ifdef QT_TESTLIB_LIB
#include <QSignalSpy>
#include <QTest>
#endif
