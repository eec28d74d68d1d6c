// Finding text in every table file of a folder of 200 generated tables of about 2 MB each, on both
// cores, next to the floor of reading the same bytes and splitting them into every column's texts on as
// many threads; and the problems check of the 200,000 × 50 table.

#include "bench_support.h"
#include "file_io.h"
#include "file_parser.h"
#include "table_generator.h"
#include "table_problems.h"
#include "tables_search.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

constexpr int kFiles = 200;
constexpr int kColumns = 50;
constexpr qsizetype kFileBytes = 2'000'000;
// The threads of the search and of its floor: one per core, as the search takes by default.
const size_t kThreads = std::clamp(std::thread::hardware_concurrency(), 1U, 8U);

// The folder, written once, outside every timed region: file i holds the header and the generated rows
// from row i on, about 2 MB of them, so that no two files are the same.
struct TableFolder {
    QTemporaryDir dir;
    QStringList files;
    qint64 bytes = 0;
};

const TableFolder &table_folder()
{
    static const TableFolder *folder = [] {
        auto *made = new TableFolder;
        const QByteArray probe = generate_table_bytes(1000, kColumns);
        const qsizetype header_end = probe.indexOf('\n') + 1;
        const int rows = int(kFileBytes * 1000 / (probe.size() - header_end));
        const QByteArray all = generate_table_bytes(rows + kFiles, kColumns);
        const QByteArray header = all.left(header_end);
        qsizetype start = header_end; // where row i starts
        for (int i = 0; i < kFiles; ++i) {
            qsizetype end = start;
            for (int r = 0; r < rows; ++r)
                end = all.indexOf('\n', end) + 1;
            const QString path = made->dir.filePath(u"table%1.txt"_s.arg(i, 3, 10, QChar(u'0')));
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(header) < 0 ||
                file.write(all.constData() + start, end - start) < 0)
                qFatal("cannot write the benchmark folder");
            made->files.append(path);
            made->bytes += header.size() + (end - start);
            start = all.indexOf('\n', start) + 1;
        }
        return made;
    }();
    return *folder;
}

void report_folder(benchmark::State &state, const TableFolder &folder)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * folder.bytes);
    state.counters["files"] = double(folder.files.size());
    state.counters["MB"] = double(folder.bytes) / 1e6;
}

// The folder's table files listed and searched on every core as Find in Tables does: each file read,
// its columns' kinds inferred and its cells stored, then every cell's shown text compared. Argument 0
// looks for an item code, which only text cells can hold; argument 1 for digits, which every number's
// shown text must be made for.
void BM_SearchTableFiles(benchmark::State &state)
{
    const TableFolder &folder = table_folder();
    const TableSearch search{state.range(0) == 0 ? u"itm42"_s : u"42"_s};
    PeakMemory memory;
    qsizetype matches = 0;
    for (auto _ : state) {
        const TableFiles files = collect_table_files({folder.dir.path()});
        const FilesSearch found = search_table_files(files.files, search);
        if (found.searched != kFiles)
            state.SkipWithError("not every file was searched");
        matches = 0;
        for (const FileMatches &file : found.found)
            matches += qsizetype(file.matches.size());
    }
    memory.report(state);
    report_folder(state, folder);
    state.counters["matches"] = double(matches);
    state.counters["threads"] = double(kThreads);
}

// Floor: the same files read and split into every column's texts, a file at a time on each of as many
// threads; nothing decoded, checked, read as a number or compared.
void BM_FloorReadSplitFilesAllCores(benchmark::State &state)
{
    const TableFolder &folder = table_folder();
    PeakMemory memory;
    for (auto _ : state) {
        std::atomic<int> next{0};
        std::atomic<size_t> cells{0};
        const auto work = [&] {
            for (int i = next++; i < kFiles; i = next++) {
                const FileBytes file = read_file_bytes(folder.files[i]);
                const auto runs = split_into_column_texts(*file.bytes, kColumns, 1);
                cells += runs[0][0].ends.size();
            }
        };
        std::vector<std::thread> others;
        for (size_t t = 1; t < kThreads; ++t)
            others.emplace_back(work);
        work();
        for (std::thread &other : others)
            other.join();
        benchmark::DoNotOptimize(cells.load());
    }
    memory.report(state);
    report_folder(state, folder);
    state.counters["threads"] = double(kThreads);
}

// The problems check of the 200,000 × 50 table, with a value list on three columns.
void BM_TableProblems(benchmark::State &state)
{
    const TableData table = parse_table_bytes(generate_table_bytes(200000, 50)).table->table;
    ColumnValueLists lists;
    QStringList codes;
    for (int i = 0; i < 500; i += 2)
        codes.append(u"itm%1"_s.arg(i));
    for (qsizetype column : {2, 7, 12})
        lists.append({column, codes});
    PeakMemory memory;
    size_t problems = 0;
    for (auto _ : state)
        problems = table_problems(table, lists).size();
    memory.report(state);
    state.counters["problems"] = double(problems);
}

} // namespace

BENCHMARK(BM_SearchTableFiles)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_FloorReadSplitFilesAllCores)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_TableProblems)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
