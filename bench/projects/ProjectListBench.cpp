// Main-thread time per progress write of a running project with 1,000 projects
// in the list: the write alone (no views), then with the list shown, then with
// the list and the running project's detail panel. Each write is followed by
// the event processing that repaints what it changed.
//   build/bench/projects/projects_bench [writes]
#include <QApplication>
#include <functional>
#include <QElapsedTimer>
#include <QListView>
#include <QStyledItemDelegate>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>
#include <cstdlib>

#include "projects/ProjectDetailView.h"
#include "projects/ProjectListModel.h"
#include "projects/ProjectListView.h"
#include "projects/ProjectViewsModel.h"
#include "store/Database.h"
#include "store/MDBHelper.h"
#include "store/ProjectDBHelper.h"

using namespace corvane;

namespace {

class BenchViewModel : public ProjectViewsModel {
public:
    std::vector<VProject> rows;
    QSet<qint64> selection;
    std::vector<VProject> tableData() const override { return rows; }
    QSet<qint64> projectSelections() const override { return selection; }
    void setProjectSelections(const QSet<qint64>& keys) override {
        selection = keys;
        emit projectSelectionsChanged();
    }
    int currentRunableProjectsCount() const override { return int(rows.size()); }
    std::vector<RModel> aiModels() const override { return MDBHelper::shared().database().models(); }
    void queueProjects(const std::optional<VProject>&) override {}
    void pauseProjects(const std::optional<VProject>&) override {}
    void resumeProjects(const std::optional<VProject>&) override {}
    void resetProjects(const std::optional<VProject>&) override {}
    void deleteProjects(const std::optional<VProject>&) override {}
    void moveProjectToTop(const VProject&) override {}
    void moveSelectedToTop() override {}
    void duplicateProject(const VProject&) override {}
    void reuseOutputAsMedia(const VProject&) override {}
    void changeProjectSettings(const VProject&, const std::function<void(VProject&)>&) override {}
    void openOutput(const VProject&) override {}
    void openSourceVideo(const VProject&) override {}
    void revealOutputInFinder(const VProject&) override {}
    void openTaskFolder(const VProject&) override {}
    void openProjectLog(const VProject&) override {}
};

// What the runner writes after each converted frame.
void progressWrite(qint64 key, qint64 frame) {
    WriteTransaction txn;
    auto live = txn.db().project(key);
    live->finish_frames = frame;
    live->used_time += 0.1;
    live->avg_conv_time = 0.1;
    live->estimate_time = QStringLiteral("%1s").arg(1000 - frame);
    txn.update(*live);
}

struct Cost {
    double write = 0;   // the transaction, with every slot its commit signals run
    double events = 0;  // the event processing after it: repaints
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Medians over `writes` progress writes, in microseconds.
// `flush` paints at once what the write made dirty (the event loop would do it
// on its next frame); its time counts as event time.
Cost perWrite(qint64 key, int writes, qint64& frame, const std::function<void()>& flush = {}) {
    std::vector<double> w, e;
    QElapsedTimer t;
    for (int i = 0; i < writes; ++i) {
        t.start();
        progressWrite(key, ++frame);
        w.push_back(t.nsecsElapsed() / 1000.0);
        t.start();
        QCoreApplication::processEvents();
        if (flush)
            flush();
        e.push_back(t.nsecsElapsed() / 1000.0);
    }
    return {median(w), median(e)};
}

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir home;
    setenv("HOME", qPrintable(home.path()), 1);
    setenv("XDG_DATA_HOME", qPrintable(home.path() + "/data"), 1);
    setenv("XDG_CONFIG_HOME", qPrintable(home.path() + "/config"), 1);
    if (!getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("CorvaneBench"));
    const int writes = argc > 1 ? std::atoi(argv[1]) : 500;

    Database& db = MDBHelper::shared().database();
    RModel model(QStringLiteral("Resr"), ModelState::embed, QStringLiteral("Resr.onnx"), QStringLiteral("Embed"),
                 ModelProcessType::freeInOut, 512);
    qint64 runningKey = 0;
    {
        WriteTransaction txn;
        txn.add(model);
        for (int i = 0; i < 1000; ++i) {
            VProject p;
            p.pid = QStringLiteral("20261221-%1").arg(i, 10, 10, QLatin1Char('0'));
            p.video_url = QStringLiteral("file:///media/clip%1.mp4").arg(i);
            p.rate = QStringLiteral("25/1");
            p.real_frames = 100000;
            p.aiModel = model;
            p.state = i == 0 ? ProjectState::running : ProjectState::created;
            txn.add(p);
            if (i == 0)
                runningKey = p.key;
        }
    }
    BenchViewModel vm;
    vm.rows = ProjectDBHelper::allProjects();
    qint64 frame = 0;

    perWrite(runningKey, 50, frame);  // warm-up
    const Cost bare = perWrite(runningKey, writes, frame);

    ProjectListView list(&vm, db);
    list.resize(700, 800);
    list.show();
    // The running row on screen: its repaint is part of the cost.
    list.listView()->scrollTo(list.listModel()->indexOfKey(runningKey), QAbstractItemView::PositionAtCenter);
    QCoreApplication::processEvents();
    perWrite(runningKey, 50, frame);
    // Counts the row paints, to show that each write repaints its row.
    struct CountingDelegate : QStyledItemDelegate {
        QAbstractItemDelegate* inner;
        int paints = 0;
        mutable double micros = 0;
        explicit CountingDelegate(QAbstractItemDelegate* d) : inner(d) {}
        void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const override {
            ++const_cast<CountingDelegate*>(this)->paints;
            QElapsedTimer t;
            t.start();
            inner->paint(p, o, i);
            micros += t.nsecsElapsed() / 1000.0;
        }
        QSize sizeHint(const QStyleOptionViewItem& o, const QModelIndex& i) const override {
            return inner->sizeHint(o, i);
        }
    } counting(list.listView()->itemDelegate());
    list.listView()->setItemDelegate(&counting);
    const Cost withList = perWrite(runningKey, writes, frame);

    std::printf("row paints during the list run: %d, %.1f us each\n", counting.paints,
                counting.micros / qMax(1, counting.paints));
    auto running = db.project(runningKey);
    ProjectDetailView detail(*running, &vm);
    detail.resize(320, 800);
    detail.show();
    QCoreApplication::processEvents();
    perWrite(runningKey, 50, frame);
    const Cost withDetail = perWrite(runningKey, writes, frame);

    auto report = [&](const char* what, const Cost& c) {
        const double views = (c.write - bare.write) + (c.events - bare.events);
        std::printf("%-28s write %7.1f us, events %7.1f us; the views' share %7.1f us\n", what, c.write, c.events,
                    views);
    };
    std::printf("projects in list: %zu, writes per run: %d (medians)\n", vm.rows.size(), writes);
    report("no views:", bare);
    report("the list shown:", withList);
    report("list and detail panel:", withDetail);
    return 0;
}
