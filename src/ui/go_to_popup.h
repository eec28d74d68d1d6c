#pragma once

#include <QFrame>
#include <QStringList>

#include <optional>

class QCompleter;
class QLineEdit;

/**
 * The small popup of Go to Column and Go to Row: one line where the user types a column name (with a
 * completer over the names, matching any part in any case) or a row number as the row header shows it.
 * Return goes there and closes the popup; Escape closes it without going anywhere.
 */
class GoToPopup : public QFrame {
    Q_OBJECT
public:
    enum class Target { Column, Row };

    /** A popup for `target` over a table of `column_names` and `row_count` rows; it deletes itself on close.
     */
    GoToPopup(Target target, const QStringList &column_names, int row_count, QWidget *parent);

    QLineEdit *line_edit() const { return line_edit_; }
    /** The completer over the column names; none for Go to Row. */
    QCompleter *completer() const { return completer_; }

    /**
     * The column `text` names: the first whose name equals it in any case, else the first whose name
     * contains it in any case; none for an empty text or when no name matches.
     */
    static std::optional<int> column_for_text(const QStringList &names, const QString &text);
    /** The zero-based row of a 1-based row number `text`; none unless it is a number from 1 to `row_count`.
     */
    static std::optional<int> row_for_text(const QString &text, int row_count);

signals:
    /** Return named column `column`. */
    void column_chosen(int column);
    /** Return named the zero-based row `row`. */
    void row_chosen(int row);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    /** Goes where the typed text says and closes; a text that names nothing leaves the popup open. */
    void _accept();

    Target target_;
    QStringList column_names_;
    int row_count_;
    QLineEdit *line_edit_ = nullptr;
    QCompleter *completer_ = nullptr;
    /** Set once a choice was reported: the completer's activation and Return may both ask for it. */
    bool chosen_ = false;
};
