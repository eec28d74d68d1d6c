#pragma once

// A table file has no quoting: a tab ends a field and a line break ends a record. Texts that become
// cells or column names are kept to one line where they enter.

#include <QString>
#include <QStringView>

/** Whether `text` holds a tab, a carriage return or a line feed. */
bool holds_line_structure(QStringView text);

/** `text` with each tab and each line break (CR LF, CR or LF) replaced by one space. */
QString to_single_line(QStringView text);
