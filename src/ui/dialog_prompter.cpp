/*
 * Answers each request with a modal dialog that lives on the stack for the length of the call. The
 * simple questions use Qt's own boxes, while backups, bindings, replacements and save changes get
 * dialogs of their own, whose result is read after exec returns. Cancelling is reported in the
 * return value: no value for the optional results, an empty string or list for file names and
 * reverts, and the matching answer for the button questions. exec runs an event loop, so other
 * events can be handled before a call returns.
 */
#include "dialog_prompter.h"

#include "backup_list_dialog.h"
#include "bound_file_dialog.h"
#include "custom_widgets/single_line_validator.h"
#include "line_text.h"
#include "replacements_dialog.h"
#include "review_changes_dialog.h"

#include <QAbstractItemView>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

namespace {

// Message boxes guess rich text from a text's look; names from files and users must show as typed.
void show_box(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
              const QString &details, Qt::TextFormat format)
{
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.setTextFormat(format);
    // The box gets its second paragraph only when there are details to put in it.
    if (!details.isEmpty())
        box.setInformativeText(details);
    box.exec();
}

// The widest a dialog may be: the screen it opens on, less a margin.
int available_width(const QWidget *parent)
{
    // Without a parent the primary screen stands in for the one the dialog opens on.
    const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    // A screen with 1920 usable pixels allows 1880. The fixed width applies only when there is no
    // screen to ask.
    return screen ? screen->availableGeometry().width() - 40 : 1200;
}

} // namespace

void DialogPrompter::warn(const QString &title, const QString &text, const QString &details)
{
    show_box(parent_, QMessageBox::Warning, title, text, details, Qt::PlainText);
}

void DialogPrompter::inform(const QString &title, const QString &text)
{
    show_box(parent_, QMessageBox::Information, title, text, QString(), Qt::PlainText);
}

// The one message whose markup takes effect. Names from files or users need escaping before they
// are put into the html.
void DialogPrompter::inform_rich(const QString &title, const QString &html)
{
    show_box(parent_, QMessageBox::Information, title, html, QString(), Qt::RichText);
}

bool DialogPrompter::ask_yes_no(const QString &title, const QString &text, DefaultAnswer default_answer)
{
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, parent_);
    box.setTextFormat(Qt::PlainText);
    // The default button is the one Enter presses, so the caller decides which answer a hasty key
    // press gives.
    box.setDefaultButton(default_answer == DefaultAnswer::Yes ? QMessageBox::Yes : QMessageBox::No);
    // Only a click on Yes, or its key, gives true; dismissing the box with Escape counts as No.
    return box.exec() == QMessageBox::Yes;
}

Prompter::UnsavedAnswer DialogPrompter::ask_unsaved_changes(const QString &title, const QString &text,
                                                            bool several)
{
    // The box starts without buttons, because each one is added below and its pointer kept for
    // comparison with the clicked one.
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::NoButton, parent_);
    box.setTextFormat(Qt::PlainText);
    QPushButton *save =
        box.addButton(several ? QStringLiteral("Save All") : QStringLiteral("Save"), QMessageBox::AcceptRole);
    QPushButton *discard = box.addButton(QMessageBox::Discard);
    QPushButton *cancel = box.addButton(QMessageBox::Cancel);
    QPushButton *review = box.addButton(QStringLiteral("Review Changes"), QMessageBox::ActionRole);
    box.setDefaultButton(save);
    // Escape and the window's close button now act as Cancel, so dismissing the question never
    // saves or discards.
    box.setEscapeButton(cancel);
    box.exec();
    // The clicked button is compared by pointer, since the number exec returns says nothing
    // definite for buttons with custom texts.
    if (box.clickedButton() == save)
        return UnsavedAnswer::Save;
    if (box.clickedButton() == discard)
        return UnsavedAnswer::Discard;
    if (box.clickedButton() == review)
        return UnsavedAnswer::Review;
    // Whatever was not recognised above ends as Cancel, the answer that loses nothing.
    return UnsavedAnswer::Cancel;
}

std::vector<qsizetype> DialogPrompter::show_save_changes(const QString &file_name,
                                                         const std::vector<SaveChange> &changes,
                                                         const QString &backup_name)
{
    ReviewChangesDialog dialog(file_name, changes, backup_name, parent_);
    // A rejected dialog gives an empty list, which the caller can't tell from an accepted one with
    // nothing chosen for revert.
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.chosen_for_revert();
}

QString DialogPrompter::existing_folder(const QString &caption)
{
    // The string is empty when the user cancels.
    return QFileDialog::getExistingDirectory(parent_, caption);
}

std::optional<std::vector<std::vector<bool>>>
DialogPrompter::choose_replacements(const std::vector<FileReplacement> &files)
{
    ReplacementsDialog dialog(files, parent_);
    // No value means cancelled, which differs from an accepted answer that keeps none of the
    // replacements.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.kept();
}

std::optional<Prompter::BackupChoice> DialogPrompter::choose_backup(const QString &file_name,
                                                                    const std::vector<ListedBackup> &backups)
{
    BackupListDialog dialog(file_name, backups, parent_);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // The choice was stored before the dialog accepted itself; its row is an index into `backups`.
    return dialog.choice();
}

std::optional<QString> DialogPrompter::ask_text(const QString &title, const QString &label,
                                                const QString &initial)
{
    QInputDialog dialog(parent_);
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    dialog.setTextValue(initial);
    // QInputDialog offers no access to its line edit, so it is looked up among the children. If
    // there were none, the conversion of the result below would still apply.
    if (auto *edit = dialog.findChild<QLineEdit *>())
        keep_single_line(edit);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // The result is converted as well, so what the caller gets doesn't depend on the editor alone.
    return to_single_line(dialog.textValue());
}

std::optional<QString> DialogPrompter::ask_item(const QString &title, const QString &label,
                                                const QStringList &items, int current, bool editable)
{
    QInputDialog dialog(parent_);
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    dialog.setComboBoxItems(items);
    dialog.setComboBoxEditable(editable);
    // An index outside the list, such as -1 or any index into an empty list, preselects nothing
    // here and leaves the dialog's own starting entry. The items must be set before this, as the
    // text picks one of them.
    if (current >= 0 && current < items.size())
        dialog.setTextValue(items.at(current));
    // A long item would stretch the dialog past the screen: the box keeps a usual width and the list
    // elides long items in the middle, so both ends of a name stay readable.
    if (auto *box = dialog.findChild<QComboBox *>()) {
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        // Counted in characters, not pixels: the box asks for room for about 30 of them, however
        // long its items are.
        box->setMinimumContentsLength(30);
        box->view()->setTextElideMode(Qt::ElideMiddle);
        box->view()->setMaximumWidth(available_width(parent_));
    }
    dialog.setMaximumWidth(available_width(parent_));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // In an editable box this can be a text that is not among the items, so the caller can't
    // assume a match.
    return dialog.textValue();
}

std::optional<int> DialogPrompter::ask_int(const QString &title, const QString &label, int value, int minimum,
                                           int maximum)
{
    // getInt returns a number even after Cancel, so only this flag tells an answer from a
    // dismissal.
    bool ok = false;
    const int number = QInputDialog::getInt(parent_, title, label, value, minimum, maximum, 1, &ok);
    if (!ok)
        return std::nullopt;
    return number;
}

std::optional<double> DialogPrompter::ask_double(const QString &title, const QString &label, double value,
                                                 double minimum, double maximum, int decimals)
{
    // As in ask_int, the flag and not the number shows whether the user confirmed.
    bool ok = false;
    const double number =
        QInputDialog::getDouble(parent_, title, label, value, minimum, maximum, decimals, &ok);
    if (!ok)
        return std::nullopt;
    return number;
}

QStringList DialogPrompter::open_file_names(const QString &caption, const QString &filter)
{
    // Cancelling gives an empty list. The empty third argument names no starting folder.
    return QFileDialog::getOpenFileNames(parent_, caption, QString(), filter);
}

QString DialogPrompter::save_file_name(const QString &caption, const QString &filter)
{
    // Cancelling gives an empty string, which must not be used as a path.
    return QFileDialog::getSaveFileName(parent_, caption, QString(), filter);
}

std::optional<QColor> DialogPrompter::ask_color(const QColor &initial, const QString &title)
{
    // The colour dialog reports Cancel as an invalid colour, which becomes no value here.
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
    // An accepted dialog has a binding, because its open button is enabled only while an entry is
    // current. The copy outlives the dialog.
    return dialog.selected_binding;
}

std::unique_ptr<Prompter> make_dialog_prompter(QWidget *parent)
{
    return std::make_unique<DialogPrompter>(parent);
}
