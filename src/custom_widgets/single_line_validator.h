#pragma once

#include <QValidator>

class QLineEdit;

/**
 * Keeps a line edit's text to one line: a tab or line break typed or pasted becomes a space, so a text
 * that goes into a table file can never split its field or its record.
 */
class SingleLineValidator : public QValidator {
    Q_OBJECT
public:
    using QValidator::QValidator;
    State validate(QString &input, int &position) const override;
    void fixup(QString &input) const override;
};

/** Gives `edit` a SingleLineValidator (replacing none it has of another kind). */
void keep_single_line(QLineEdit *edit);
