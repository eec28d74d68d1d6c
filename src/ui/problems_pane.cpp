/*
 * Lays out two check buttons, a summary text and a results list, and turns each button's click
 * into a signal. The pane runs no check and adds nothing to the list itself; that is left to
 * whoever handles the signals.
 */
#include "problems_pane.h"

#include "locations_list.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

ProblemsPane::ProblemsPane(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"problemsPane"_s);
    check_current_button = new QPushButton(u"Check Current Table"_s, this);
    check_all_button = new QPushButton(u"Check All Open Tables"_s, this);
    summary = new QLabel(this);
    // Keeps a summary that happens to look like HTML from being rendered as markup.
    summary->setTextFormat(Qt::PlainText);
    summary->setWordWrap(true);
    results = new LocationsList(u"Problem"_s, this);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(check_current_button);
    buttons->addWidget(check_all_button);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(summary);
    layout->addWidget(results, 1);

    connect(check_current_button, &QPushButton::clicked, this, &ProblemsPane::check_current_requested);
    connect(check_all_button, &QPushButton::clicked, this, &ProblemsPane::check_all_requested);
}

void ProblemsPane::set_summary(const QString &text)
{
    summary->setText(text);
}
