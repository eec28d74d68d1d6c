#include "custom_widgets/single_line_validator.h"

#include "line_text.h"

#include <QLineEdit>

QValidator::State SingleLineValidator::validate(QString &input, int &position) const
{
    if (!holds_line_structure(input))
        return Acceptable;
    // The cursor stays after the same character: count the units a CR LF pair loses before it.
    const QString before = to_single_line(QStringView(input).first(qBound(0, position, int(input.size()))));
    input = to_single_line(input);
    position = int(before.size());
    return Acceptable;
}

void SingleLineValidator::fixup(QString &input) const
{
    input = to_single_line(input);
}

void keep_single_line(QLineEdit *edit)
{
    if (edit && !qobject_cast<const SingleLineValidator *>(edit->validator()))
        edit->setValidator(new SingleLineValidator(edit));
}
