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
 * A clipboard text read into rows of fields, each field a view of the text read or, once a field had to be
 * read from its quoted form, of a copy of the text with such fields unquoted. A field takes 4 bytes, so a
 * block of any size is read without a string, or even a view, per field. Valid while the text read lives.
 */
struct ClipboardFields {
    /** The text read; the fields are views of it unless `copied`. */
    QStringView read_text;
    /** Whether the fields are views of `copy` instead of `read_text`. */
    bool copied = false;
    /** The fields' text once copied: each row's fields one after the other, a tab after each. */
    QString copy;
    /**
     * Where each field ends, counted from the start of its row's text. A field starts where its row's text
     * does, or one past the end of the field before it in its row (the tab between them).
     */
    std::vector<quint32> ends;
    /** For each row, the position in `ends` after its last field. */
    std::vector<qsizetype> row_ends;
    /** Where each row's text starts in text(). */
    std::vector<qsizetype> row_texts;
    /** As in ClipboardBlock. */
    std::optional<UnstorableField> unstorable;

    QStringView text() const { return copied ? QStringView(copy) : read_text; }
    qsizetype row_count() const { return qsizetype(row_ends.size()); }
    qsizetype field_count() const { return qsizetype(ends.size()); }
    /** The position in the list of fields of row `row`'s first field. */
    qsizetype row_start(qsizetype row) const { return row == 0 ? 0 : row_ends[size_t(row - 1)]; }
    qsizetype row_end(qsizetype row) const { return row_ends[size_t(row)]; }
    /** Field `i` of the list, which lies in row `row`. */
    QStringView field(qsizetype row, qsizetype i) const
    {
        const qsizetype begin = i == row_start(row) ? 0 : qsizetype(ends[size_t(i - 1)]) + 1;
        return text().sliced(row_texts[size_t(row)] + begin, qsizetype(ends[size_t(i)]) - begin);
    }
    /** The number of fields of the longest row. */
    qsizetype width() const;

    /** Adds `field` to the copy as the next field of the row being built (`copied` must be set). */
    void add_field(QStringView field);
    /** Ends the row being built. */
    void end_row();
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
