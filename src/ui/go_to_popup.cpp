/*
 * Shows a one-line popup that turns typed text into a column or row index and reports it by a
 * signal. Return, or a click on a completion, leads to _accept, which hands the text to
 * column_for_text or row_for_text depending on the target. A match closes the popup and emits the
 * index; no match leaves it open for correction. The names and the row count are copied at
 * construction, so later changes to the table do not reach an open popup.
 */
#include "go_to_popup.h"

#include <QCompleter>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

using namespace Qt::StringLiterals;

GoToPopup::GoToPopup(Target target, const QStringList &column_names, int row_count, QWidget *parent)
    : QFrame(parent, Qt::Popup), target_(target), column_names_(column_names), row_count_(row_count)
{
    // Deletion on close is deferred to the event loop, which is why _accept may still emit after
    // close().
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    line_edit_ = new QLineEdit(this);
    line_edit_->setObjectName(u"goToInput"_s);
    line_edit_->setMinimumWidth(240);
    if (target_ == Target::Column) {
        layout->addWidget(new QLabel(u"Column:"_s, this));
        line_edit_->setPlaceholderText(u"Column name"_s);
        completer_ = new QCompleter(column_names_, this);
        completer_->setCaseSensitivity(Qt::CaseInsensitive);
        completer_->setFilterMode(Qt::MatchContains);
        completer_->setCompletionMode(QCompleter::PopupCompletion);
        completer_->setMaxVisibleItems(12);
        line_edit_->setCompleter(completer_);
        // A click on a completion goes there at once, as Return on it does.
        connect(completer_, qOverload<const QString &>(&QCompleter::activated), this, &GoToPopup::_accept);
    } else {
        layout->addWidget(new QLabel(u"Row:"_s, this));
        line_edit_->setPlaceholderText(u"Row number (1 to %1)"_s.arg(row_count_));
    }
    layout->addWidget(line_edit_);
    connect(line_edit_, &QLineEdit::returnPressed, this, &GoToPopup::_accept);
    // Giving focus to the popup puts the cursor straight into the input.
    setFocusProxy(line_edit_);
}

std::optional<int> GoToPopup::column_for_text(const QStringList &names, const QString &text)
{
    const QString wanted = text.trimmed();
    if (wanted.isEmpty())
        return std::nullopt;
    // Exact names need a pass of their own before partial ones: with "max_hp" and "hp", the text
    // "HP" gives 1, where a search for parts alone would stop at 0.
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (names.at(i).compare(wanted, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (names.at(i).contains(wanted, Qt::CaseInsensitive))
            return int(i);
    }
    return std::nullopt;
}

std::optional<int> GoToPopup::row_for_text(const QString &text, int row_count)
{
    bool ok = false;
    const int number = text.trimmed().toInt(&ok);
    // toInt also clears ok for empty text, "3.5" and numbers too large for an int. With 20 rows,
    // "20" gives 19 while "0" and "21" give nothing; an empty table accepts no number.
    if (!ok || number < 1 || number > row_count)
        return std::nullopt;
    return number - 1;
}

void GoToPopup::_accept()
{
    if (chosen_)
        return;
    if (target_ == Target::Column) {
        const std::optional<int> column = column_for_text(column_names_, line_edit_->text());
        if (!column)
            return;
        // Set before close() and the signal, so a second trigger for the same choice returns at
        // the top and the index is emitted once.
        chosen_ = true;
        close();
        emit column_chosen(*column);
    } else {
        const std::optional<int> row = row_for_text(line_edit_->text(), row_count_);
        if (!row)
            return;
        chosen_ = true;
        close();
        emit row_chosen(*row);
    }
}

void GoToPopup::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        event->accept();
        return;
    }
    QFrame::keyPressEvent(event);
}
