#include "custom_widgets/no_hover_delegate.h"

NoHoverDelegate::NoHoverDelegate(QObject *parent) : QStyledItemDelegate(parent) {}
