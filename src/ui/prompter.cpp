/*
 * Puts questions to the user through modal Qt dialogs, each opened over parent_ and each holding
 * its caller until it is closed. The methods that ask for a value return std::optional, so a
 * cancelled dialog stays apart from an accepted empty text or zero; the two file name methods
 * signal it with an empty result instead. Nothing is remembered here between calls.
 */
#include "prompter.h"

#include "bound_file_dialog.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

void DialogPrompter::warn(const QString &title, const QString &text)
{
    QMessageBox::warning(parent_, title, text);
}

void DialogPrompter::inform(const QString &title, const QString &text)
{
    QMessageBox::information(parent_, title, text);
}

// True only for Yes: Escape or closing the box counts as No, whichever button is the default.
bool DialogPrompter::ask_yes_no(const QString &title, const QString &text, DefaultAnswer default_answer)
{
    const auto default_button = default_answer == DefaultAnswer::Yes ? QMessageBox::Yes : QMessageBox::No;
    return QMessageBox::question(parent_, title, text, QMessageBox::Yes | QMessageBox::No, default_button) ==
           QMessageBox::Yes;
}

Prompter::UnsavedAnswer DialogPrompter::ask_unsaved_changes(const QString &title, const QString &text,
                                                            bool several)
{
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::NoButton, parent_);
    // A button with its own text, so that it can read "Save All", has no standard button value for
    // exec() to return; the answer is therefore found by comparing clickedButton() with these
    // pointers.
    QPushButton *save =
        box.addButton(several ? QStringLiteral("Save All") : QStringLiteral("Save"), QMessageBox::AcceptRole);
    QPushButton *discard = box.addButton(QMessageBox::Discard);
    QPushButton *cancel = box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(save);
    // Dismissing the box with Escape or its close button counts as Cancel, so it neither saves nor
    // discards.
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == save)
        return UnsavedAnswer::Save;
    if (box.clickedButton() == discard)
        return UnsavedAnswer::Discard;
    return UnsavedAnswer::Cancel;
}

std::optional<QString> DialogPrompter::ask_text(const QString &title, const QString &label,
                                                const QString &initial)
{
    bool ok = false;
    const QString text = QInputDialog::getText(parent_, title, label, QLineEdit::Normal, initial, &ok);
    if (!ok)
        return std::nullopt;
    return text;
}

std::optional<QString> DialogPrompter::ask_item(const QString &title, const QString &label,
                                                const QStringList &items, int current, bool editable)
{
    bool ok = false;
    // With `editable` set, the accepted text need not be one of `items`.
    const QString item = QInputDialog::getItem(parent_, title, label, items, current, editable, &ok);
    if (!ok)
        return std::nullopt;
    return item;
}

std::optional<int> DialogPrompter::ask_int(const QString &title, const QString &label, int value, int minimum,
                                           int maximum)
{
    bool ok = false;
    // A cancelled getInt hands back `value`, which could equally be an accepted answer, so only
    // `ok` tells the two apart.
    const int number = QInputDialog::getInt(parent_, title, label, value, minimum, maximum, 1, &ok);
    if (!ok)
        return std::nullopt;
    return number;
}

std::optional<double> DialogPrompter::ask_double(const QString &title, const QString &label, double value,
                                                 double minimum, double maximum, int decimals)
{
    bool ok = false;
    const double number =
        QInputDialog::getDouble(parent_, title, label, value, minimum, maximum, decimals, &ok);
    if (!ok)
        return std::nullopt;
    return number;
}

QStringList DialogPrompter::open_file_names(const QString &caption, const QString &filter)
{
    return QFileDialog::getOpenFileNames(parent_, caption, QString(), filter);
}

QString DialogPrompter::save_file_name(const QString &caption, const QString &filter)
{
    return QFileDialog::getSaveFileName(parent_, caption, QString(), filter);
}

std::optional<QColor> DialogPrompter::ask_color(const QColor &initial, const QString &title)
{
    // A cancelled dialog gives an invalid colour, which is turned into no answer below.
    const QColor color = QColorDialog::getColor(initial, parent_, title);
    if (!color.isValid())
        return std::nullopt;
    return color;
}

std::optional<DataFileBinding> DialogPrompter::choose_bound_file(const QStringList &workspace_files)
{
    BoundFileDialog dialog(workspace_files, parent_);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // Copied into the result before the dialog on the stack is destroyed.
    return dialog.selected_binding;
}
