// Costs of the services every line of data and of log passes through: the JSON mapper on a
// leaderboard-sized list of records, and the redaction of one log line.
#include "engine/base/json.h"
#include "engine/base/log.h"

#include <QCoreApplication>
#include <QList>
#include <benchmark/benchmark.h>

namespace {

struct Row {
    Q_GADGET
    Q_PROPERTY(QString userId MEMBER userId)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(qint64 score MEMBER score)
    Q_PROPERTY(int level MEMBER level)
    Q_PROPERTY(float share MEMBER share)
public:
    QString userId;
    QString name;
    qint64 score = 0;
    int level = 0;
    float share = 0;
};

QList<Row> rows(int n)
{
    QList<Row> out;
    for (int i = 0; i < n; ++i)
        out.append({QStringLiteral("uid%1abcdefghijkl").arg(i), QStringLiteral("Player %1").arg(i), 100000 - i * 37, i % 50, 0.25f});
    return out;
}

void JsonWriteLeaderboard(benchmark::State& state)
{
    const QList<Row> list = rows(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(orb::toJsonText(list));
}
BENCHMARK(JsonWriteLeaderboard)->Arg(100);

void JsonReadLeaderboard(benchmark::State& state)
{
    const QByteArray text = orb::toJsonText(rows(int(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(orb::parseJson<QList<Row>>(text));
}
BENCHMARK(JsonReadLeaderboard)->Arg(100);

void LogRedactLine(benchmark::State& state)
{
    const QString line = QStringLiteral("HTTP GET http://127.0.0.1:8090/users/uid42abcdefghijkl/stat.json?auth=eyJhbGciOi.e30.sig "
                                        "answered 401");
    for (auto _ : state)
        benchmark::DoNotOptimize(orb::log::redact(line));
}
BENCHMARK(LogRedactLine);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

#include "bench_platform_io.moc"
