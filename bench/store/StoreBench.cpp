// How fast the store takes the runner's writes: one progress commit per
// converted frame (thaw, change, commit, notified), the queue query over many
// projects, and nextRunnableProject asked from another thread.
//   build/bench/store/store_bench [projects]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <thread>

#include "TesselKit/services/Defaults.h"
#include "store/Store.h"

using namespace corvane;

namespace {

// 2000 commits in 500,000,000 ns give 4000 per second. An elapsed time of zero gives 0 instead of
// a division by zero.
double perSecond(qint64 count, qint64 nanoseconds) { return nanoseconds > 0 ? count * 1e9 / double(nanoseconds) : 0; }

// Adds all rows in one transaction. Every third project, starting with the first, is finished:
// 1000 projects make 334 finished and 666 created. The model is looked up by key, so initAIModels
// has to run first.
void fill(int projects) {
    const QDateTime t0 = QDateTime::currentDateTimeUtc();
    const auto model = MDBHelper::shared().database().modelByKey(QStringLiteral("Resr"));
    WriteTransaction txn;
    for (int i = 0; i < projects; ++i) {
        VProject p;
        // Pads the index to ten digits, so that each project gets its own pid of equal length: 7
        // becomes 20240101-0000000007.
        p.pid = QStringLiteral("20240101-%1").arg(i, 10, 10, QLatin1Char('0'));
        p.state = i % 3 == 0 ? ProjectState::finish : ProjectState::created;
        p.order_group = orderGroup(p.state);
        p.create_time = t0.addSecs(-i);
        p.aiModel = model;
        txn.add(p);
    }
}

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir home;
    // The environment comes before the application object and the first use of the store, which
    // keeps the bench off the user's own data.
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/share")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Corvane"));
    tessel::Defaults::shared().useFile(home.filePath(QStringLiteral("bench.ini")));
    const int projects = argc > 1 ? std::atoi(argv[1]) : 1000;

    ModelDBHelper::initAIModels();
    fill(projects);
    Database& db = MDBHelper::shared().database();
    const VProject snapshot = db.projects(Query::runnable()).front();
    // Watches only the key of the one project that the loop below writes, so the signal count can
    // be held against the 2000 commits.
    ProjectObserver observer(db, snapshot.key);
    int notified = 0;
    QObject::connect(&observer, &ProjectObserver::changed, [&] { ++notified; });

    constexpr int frames = 2000;
    QElapsedTimer timer;
    timer.start();
    // The transaction is local to the loop body, so each round opens and ends its own. Moving it
    // outside would measure one large write instead of 2000 small ones. The same snapshot is
    // thawed every time.
    for (int i = 1; i <= frames; ++i) {
        WriteTransaction txn;
        auto live = txn.db().thaw(snapshot);
        live->finish_frames = i;
        live->used_time = i * 0.1;
        txn.update(*live);
    }
    const qint64 writeNs = timer.nsecsElapsed();

    constexpr int queries = 200;
    timer.restart();
    // Sums the result sizes over all queries; the integer division at the end turns 133,200 over
    // 200 queries into 666 projects each.
    size_t found = 0;
    for (int i = 0; i < queries; ++i)
        found += ProjectDBHelper::runnableProjects().size();
    const qint64 queryNs = timer.nsecsElapsed();

    constexpr int asks = 200;
    qint64 askNs = 0;
    // The zero timer fires once exec is running, so the thread asks while the main thread is in
    // its event loop. askNs is written before quit is queued and read after exec returns, which
    // puts the write before the read.
    QTimer::singleShot(0, [&] {
        std::thread queue([&] {
            QElapsedTimer t;
            t.start();
            for (int i = 0; i < asks; ++i)
                ProjectDBHelper::nextRunnableProject();
            askNs = t.nsecsElapsed();
            QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
        });
        // Destroying a joinable std::thread ends the program, and joining here would block the
        // event loop for the whole measurement.
        queue.detach();
    });
    app.exec();

    std::printf("projects in the database:             %d\n", projects);
    std::printf("progress commits (thaw, write, signal): %.0f per second (%d signals)\n", perSecond(frames, writeNs),
                notified);
    std::printf("runnable query:                        %.2f ms (%zu projects each)\n", queryNs / 1e6 / queries,
                found / queries);
    std::printf("nextRunnableProject from a thread:     %.2f ms per call\n", askNs / 1e6 / asks);
    return 0;
}
