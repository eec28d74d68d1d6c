#pragma once

// What the benchmarks share: splitting table bytes into fields, the lean table model of the floors,
// peak memory, and a generated table file on disk.

#include "console.h"

#include <QAbstractTableModel>
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

/** Splits `bytes` into lines and fields, making each field with `make(begin, length)`. */
template <typename Field, typename Make>
std::vector<Field> split_fields(const QByteArray &bytes, size_t expected, Make make)
{
    std::vector<Field> fields;
    fields.reserve(expected);
    const char *p = bytes.constData();
    const char *end = p + bytes.size();
    const char *start = p;
    for (; p < end; ++p) {
        if (*p == '\t' || *p == '\r' || *p == '\n') {
            if (*p != '\n' || p[-1] != '\r')
                fields.push_back(make(start, p - start));
            start = p + 1;
        }
    }
    return fields;
}

/** The bytes split into one QString per field, header fields first. */
std::vector<QString> split_to_qstrings(const QByteArray &bytes, size_t expected);

/** One column's cells as the table keeps texts: the bytes of every cell end to end, and where each ends. */
struct ColumnTexts {
    std::string bytes;
    std::vector<quint32> ends;
};

/**
 * The least reading a table into cells can do: the bytes of a table file of `columns` columns split into
 * every column's texts, in `parts` runs of whole lines on as many threads, each run its own columns. No
 * field is decoded, checked or read as a number.
 */
std::vector<std::vector<ColumnTexts>> split_into_column_texts(const QByteArray &bytes, int columns,
                                                              int parts);

/**
 * The peak resident memory of one measurement: made just before it, it sets the process's peak back to
 * what the process holds now (Linux's /proc/self/clear_refs), so that a benchmark run after a larger one
 * reports its own peak and not the other's.
 */
class PeakMemory {
public:
    PeakMemory();
    /** Sets the peak back again, for a measurement that starts now. */
    void restart();
    /**
     * Reports peak_rss_MiB, the most the process held since the peak was set back, fixtures included,
     * and added_MiB, how much of it the measurement added to what the process held then.
     */
    void report(benchmark::State &state) const;

private:
    double start_mib_ = 0;
};

/**
 * The least making a text of `latin1`'s length can do: the characters of `latin1` written once into a
 * new text, in `parts` runs on as many threads.
 */
QString write_characters(const QByteArray &latin1, int parts);

/** What the process holds now (VmRSS) and the most it held since its peak was last set back (VmHWM), in MiB.
 */
double resident_mib();
double peak_resident_mib();

/** The least a table model can be: one flat vector of texts, the first `columns` of them the header. */
class LeanTableModel : public QAbstractTableModel {
public:
    LeanTableModel(std::vector<QString> fields, int columns) : fields_(std::move(fields)), columns_(columns)
    {
    }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(fields_.size() / size_t(columns_)) - 1;
    }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : columns_;
    }
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override
    {
        if (role != Qt::DisplayRole && role != Qt::EditRole)
            return {};
        return fields_[size_t(index.row() + 1) * size_t(columns_) + size_t(index.column())];
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return fields_[size_t(section)];
        return QAbstractTableModel::headerData(section, orientation, role);
    }

private:
    std::vector<QString> fields_;
    int columns_;
};

/**
 * A generated table written to `table.txt` in a temporary directory, which is the working directory
 * while this lives (the window keeps its settings there); the program's printed lines are dropped.
 */
class TableFile {
public:
    TableFile(int rows, int columns);
    ~TableFile();
    TableFile(const TableFile &) = delete;
    TableFile &operator=(const TableFile &) = delete;

    const QString &path() const { return path_; }

private:
    QTemporaryDir dir_;
    QString path_;
    QString previous_dir_;
    LineSink previous_sink_;
};
