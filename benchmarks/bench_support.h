#pragma once

// What the benchmarks share: splitting table bytes into fields, the lean table model of the floors,
// peak memory, and a generated table file on disk.

#include "console.h"

#include <QAbstractTableModel>
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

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

/** The process's peak resident memory so far, in MiB. */
double peak_rss_mib();
/** Reports the process's peak resident memory so far as the counter peak_rss_MiB. */
inline void report_peak_memory(benchmark::State &state)
{
    state.counters["peak_rss_MiB"] = peak_rss_mib();
}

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
