/*
 * Folds column names into case-insensitive keys and picks black or white text by weighing a
 * background: pure red weighs 76.245 and gets white.
 */
#include "column_colors.h"

using namespace Qt::StringLiterals;

QString normalize_column_key(const QString &name)
{
    return name.trimmed().toLower();
}

double color_luminance(int red, int green, int blue)
{
    return 0.299 * red + 0.587 * green + 0.114 * blue;
}

QString contrast_text_color(int red, int green, int blue)
{
    return color_luminance(red, green, blue) > 186 ? u"#000000"_s : u"#ffffff"_s;
}
