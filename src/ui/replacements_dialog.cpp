/*
 * Builds a tree with one top-level item per file and one child per change, and later reads the
 * check boxes back as flags. Position is the only link between an item and its change, so kept()
 * matches the files passed in only while the items stay in the order they were added; nothing here
 * sorts or removes them. Refused files get items too, which keeps the positions aligned.
 */
#include "replacements_dialog.h"

#include "line_text.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

ReplacementsDialog::ReplacementsDialog(const std::vector<FileReplacement> &files, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(u"Replace in Tables"_s);
    qsizetype changes = 0;
    qsizetype refused = 0;
    // Files with 2 and 3 changes and a refused one with 4 give changes = 5 and refused = 1, so the
    // text speaks of 5 changes in 2 tables.
    for (const FileReplacement &file : files) {
        if (file.refusal)
            ++refused;
        else
            changes += qsizetype(file.changes.size());
    }
    QString text = u"Replacing makes %1 change(s) in %2 table(s). Untick what should stay as it is. The "
                   u"changes go into the tables' tabs as unsaved edits; no file is written until you save."_s
                       .arg(QLocale(QLocale::English).toString(qlonglong(changes)))
                       .arg(qsizetype(files.size()) - refused);
    if (refused > 0)
        text += u"\n\n%1 table(s) cannot take their changes, since saving would refuse them; they are listed "
                u"with the reason and left as they are."_s.arg(refused);
    summary = new QLabel(text, this);
    summary->setTextFormat(Qt::PlainText);
    summary->setWordWrap(true);

    list = new QTreeWidget(this);
    list->setColumnCount(4);
    list->setHeaderLabels({u"Row"_s, u"Column"_s, u"Now"_s, u"Becomes"_s});
    list->setUniformRowHeights(true);
    for (const FileReplacement &file : files) {
        auto *group = new QTreeWidgetItem(list);
        const QString name = QFileInfo(file.path).fileName();
        group->setText(0, file.refusal ? u"%1 — not changed: %2"_s.arg(name, *file.refusal)
                                       : u"%1 — %2 change(s)"_s.arg(name).arg(file.changes.size()));
        group->setToolTip(0, QDir::toNativeSeparators(file.path));
        // Spanning is a setting of the view, so it works only because the item was created inside
        // `list`; it lets the file's line run across all four columns.
        group->setFirstColumnSpanned(true);
        if (!file.refusal) {
            // Auto-tristate makes the group's box reflect its children, and a click on it ticks or
            // unticks them all.
            group->setFlags(group->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate);
            group->setCheckState(0, Qt::Checked);
        }
        for (const CellChange &change : file.changes) {
            auto *item = new QTreeWidgetItem(group);
            item->setText(0, QString::number(change.row + 1));
            // A column index beyond the known names leaves the cell blank instead of reading past
            // the end.
            item->setText(1, change.column < file.columns.size() ? file.columns[change.column] : QString());
            item->setText(2, to_single_line(change.old_text));
            item->setText(3, to_single_line(change.new_text));
            item->setToolTip(3, change.new_text);
            if (file.refusal) {
                // The child gets no check box, and kept() tests this same flag to report the
                // change as not kept.
                item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
            } else {
                item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                item->setCheckState(0, Qt::Checked);
            }
        }
        group->setExpanded(files.size() <= 20);
    }
    list->header()->setStretchLastSection(true);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    apply_button = buttons->addButton(u"Apply"_s, QDialogButtonBox::AcceptRole);
    // Stays disabled when there is nothing to apply, as when every file is refused.
    apply_button->setEnabled(changes > 0);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(summary);
    layout->addWidget(list, 1);
    layout->addWidget(buttons);
    resize(900, 520);
}

std::vector<std::vector<bool>> ReplacementsDialog::kept() const
{
    std::vector<std::vector<bool>> kept;
    for (int f = 0; f < list->topLevelItemCount(); ++f) {
        const QTreeWidgetItem *group = list->topLevelItem(f);
        std::vector<bool> file(size_t(group->childCount()), false);
        for (int c = 0; c < group->childCount(); ++c) {
            const QTreeWidgetItem *item = group->child(c);
            // A file with three changes, the second unticked, gives {true, false, true}; a refused
            // file with two gives {false, false}, so each inner vector is as long as the file's
            // list of changes.
            file[size_t(c)] = (item->flags() & Qt::ItemIsEnabled) && item->checkState(0) == Qt::Checked;
        }
        kept.push_back(std::move(file));
    }
    return kept;
}
