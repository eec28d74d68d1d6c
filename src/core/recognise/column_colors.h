#pragma once

#include <QString>

/**
 * The column key colours are stored under: the column name with surrounding white space removed,
 * lower-cased, so "Level", " level" and "LEVEL" share their colours.
 */
QString normalize_column_key(const QString &name);

/** The luminance of a colour as the contrast rule weighs it: 0.299 r + 0.587 g + 0.114 b. */
double color_luminance(int red, int green, int blue);

/** The text colour that reads on a background: "#000000" when its luminance is above 186, else "#ffffff". */
QString contrast_text_color(int red, int green, int blue);
