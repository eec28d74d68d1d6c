#pragma once

#include <QLoggingCategory>

// The grid widgets' diagnostic log: expected failures at debug level, unexpected ones at warning level.
Q_DECLARE_LOGGING_CATEGORY(lcWidgets)
