/*
 * Defines the logging category the header declares, once for the program.
 */
#include "custom_widgets/widget_log.h"

Q_LOGGING_CATEGORY(lcWidgets, "morvane.widgets")
