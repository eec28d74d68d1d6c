#pragma once

// The grid's cells on the system clipboard, as plain text that spreadsheets exchange: a tab between
// fields and a line feed after each row. Copy and paste are inverse: what one writes, the other reads
// back field for field, empty fields at the edges included. Copy quotes a field only where it must, and
// paste unquotes only that form, so text copied from a table file in any text editor pastes exactly as
// it stands, quotes and all.

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <deque>
#include <optional>
#include <vector>

/** A field of a clipboard block that a table file cannot store: it holds a tab or a line break. */
struct UnstorableField {
    int row = 0;    // zero-based, within the clipboard block
    int column = 0; // zero-based, within its row
    QString text;
};

/** A clipboard text read into rows of fields. */
struct ClipboardBlock {
    QList<QStringList> rows;
    /** The first field, row by row, that holds a tab or a line break; such a block must not be pasted. */
    std::optional<UnstorableField> unstorable;

    /** The number of fields of the longest row. */
    qsizetype width() const;
};

/**
 * A clipboard text read into fields that are views of it, or of `unquoted` for fields read from their
 * quoted form: a block of any size read without a string per field. Valid while the text read lives.
 */
struct ClipboardFields {
    /** Every row's fields, row after row. */
    std::vector<QStringView> fields;
    /** For each row, the position in `fields` after its last field. */
    std::vector<qsizetype> row_ends;
    /** The texts of quoted fields, without their quotes; a deque, so the views into them stay valid. */
    std::deque<QString> unquoted;
    /** As in ClipboardBlock. */
    std::optional<UnstorableField> unstorable;

    qsizetype row_count() const { return qsizetype(row_ends.size()); }
    /** The position in `fields` of row `row`'s first field. */
    qsizetype row_start(qsizetype row) const { return row == 0 ? 0 : row_ends[size_t(row - 1)]; }
    qsizetype row_end(qsizetype row) const { return row_ends[size_t(row)]; }
    /** The number of fields of the longest row. */
    qsizetype width() const;
};

/**
 * Reads a clipboard text as read_clipboard_text does, into views of `text`, which must outlive them; only
 * the fields read from Copy's quoted form are copied, into `unquoted`. A text without a double quote is
 * read in `parts` parts on as many threads, 0 for as many as its length and the cores warrant.
 */
ClipboardFields read_clipboard_fields(QStringView text, size_t parts = 0);

/**
 * The clipboard text of `rows` of cell texts: fields joined by tabs, each row followed by a line feed.
 * A field that starts with a double quote or holds a tab or line break is quoted as spreadsheets quote it.
 */
QString clipboard_text_of(const QList<QStringList> &rows);

/** Appends one field to a clipboard text in the form clipboard_text_of writes it, quoted where needed. */
void append_clipboard_field(QString &text, QStringView field);

/**
 * Reads a clipboard text. CR LF, a lone CR and LF end a row; one final line break is dropped, nothing is
 * trimmed. A field in the quoted form append_clipboard_field writes is read without its quotes (a doubled
 * quote inside stands for one): it starts with a double quote, its closing quote ends the field, and what
 * lies between holds a tab, a line break (it may span rows) or a doubled quote. Any other quote is an
 * ordinary character: `"Sword"` pastes with its quotes. An empty text gives no rows.
 */
ClipboardBlock read_clipboard_text(QStringView text);

/** What makes `text` unstorable, for a message: "a tab", "a line break" or "a tab and a line break". */
QString unstorable_content(QStringView text);

/** `text` with tabs, carriage returns and line feeds shown as \t, \r and \n, so a message can show it. */
QString visible_control_characters(QStringView text);
