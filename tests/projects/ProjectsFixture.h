/*
 * Gives view tests a shared database with a known catalogue and no projects, plus a view model
 * that notes requests instead of carrying them out. SetUp clears the projects, puts the seeded
 * models back to embed and resets the defaults for new projects. Tests then add projects, call
 * reload() if a view needs rows, act on the view, and compare the recorded calls or re-read the
 * project with stored(). Setting changes are the exception: they are written to the database, so
 * that views following the store react.
 */
#pragma once
// A database of projects for the view tests and a view model that records the
// actions the views ask for.

#include <gtest/gtest.h>

#include <QDir>
#include <QStringList>
#include <QUrl>

#include "projects/ProjectViewsModel.h"
#include "store/AppSettings.h"
#include "store/Database.h"
#include "store/MDBHelper.h"
#include "store/ProjectDBHelper.h"
#include "support/ProbedClip.h"
#include "support/TestSupport.h"

namespace corvane::test {

class RecordingViewModel : public ProjectViewsModel {
public:
    // Stays empty until reload() or the test fills it; adding a project to the database does not
    // change it.
    std::vector<VProject> rows;
    QSet<qint64> selection;
    int runnable = 0;
    // One "action:target" entry per request, in the order of arrival. Tests compare the whole
    // list, so an extra or repeated request fails too.
    QStringList calls;

    std::vector<VProject> tableData() const override { return rows; }
    QSet<qint64> projectSelections() const override { return selection; }
    void setProjectSelections(const QSet<qint64>& keys) override {
        // Stored before the signal, because listeners read the selection back while handling it.
        selection = keys;
        emit projectSelectionsChanged();
    }
    int currentRunableProjectsCount() const override { return runnable; }
    std::vector<RModel> aiModels() const override {
        Query q;
        // Models in the error state are left out here, so pickers fed from this list do not offer
        // them.
        q.filter(QStringLiteral("state"), Condition::Op::ne, {enumValue(ModelState::error)});
        return MDBHelper::shared().database().models(q);
    }
    // Re-reads the projects, as a reload of the application model does.
    void reload() {
        rows = ProjectDBHelper::allProjects();
        emit tableReloaded();
    }

    void queueProjects(const std::optional<VProject>& p) override { record("queue", p); }
    void pauseProjects(const std::optional<VProject>& p) override { record("pause", p); }
    void resumeProjects(const std::optional<VProject>& p) override { record("resume", p); }
    void resetProjects(const std::optional<VProject>& p) override { record("reset", p); }
    void deleteProjects(const std::optional<VProject>& p) override { record("delete", p); }
    void moveProjectToTop(const VProject& p) override { record("moveUp", p); }
    void moveSelectedToTop() override { record("moveSelectedUp", std::nullopt); }
    void duplicateProject(const VProject& p) override { record("duplicate", p); }
    void reuseOutputAsMedia(const VProject& p) override { record("reuse", p); }
    // Written as the application's model does: the pickers' tests read the store.
    void changeProjectSettings(const VProject& p, const std::function<void(VProject&)>& change) override {
        WriteTransaction txn;
        // Works on the current stored project, not on the caller's possibly outdated copy. If the
        // project is gone, nothing is changed.
        if (auto live = txn.db().thaw(p)) {
            change(*live);
            txn.update(*live);
        }
    }
    void openOutput(const VProject& p) override { record("openOutput", p); }
    void openSourceVideo(const VProject& p) override { record("openSource", p); }
    void revealOutputInFinder(const VProject& p) override { record("reveal", p); }
    void openTaskFolder(const VProject& p) override { record("taskFolder", p); }
    void openProjectLog(const VProject& p) override {
        // Recorded before the throw, so a test can check both that the request arrived and that
        // the view copes with the failure.
        record("log", p);
        throw std::runtime_error("no log");
    }

private:
    void record(const char* what, const std::optional<VProject>& p) {
        // A missing project means that the action applies to the selection: "pause:selection" as
        // against "pause:" and a pid.
        calls << QStringLiteral("%1:%2").arg(QLatin1String(what), p ? p->pid : QStringLiteral("selection"));
    }
};

inline Database& db() { return MDBHelper::shared().database(); }

// The catalogue rows the views look at, added once.
inline RModel modelFor(const QString& key, ModelState state = ModelState::embed) {
    if (auto m = db().modelByKey(key)) {
        // An existing row is brought to the requested state. Since the default is embed, a call
        // with the key alone also undoes an earlier notDownload or error.
        if (m->state != state) {
            WriteTransaction txn;
            m->state = state;
            txn.update(*m);
        }
        // Read again after the transaction's scope has closed, so the caller gets the row as
        // stored.
        return *db().modelByKey(key);
    }
    RModel m(key, state, key + QStringLiteral(".onnx"), QStringLiteral("Embed"), ModelProcessType::freeInOut, 512);
    // Counts over the whole test process, so models sort in the order of their first use: on an
    // empty database Resr gets 1, ResrNDN 2 and ResrAni 3.
    static int order = 0;
    m.mOrder = ++order;
    WriteTransaction txn;
    txn.add(m);
    return m;
}

inline void seedCatalogue() {
    for (const char* k : {"Resr", "ResrNDN", "ResrAni", "bsrgan", "pen1", "animegan", "u2net", "ZeroDCE"})
        modelFor(QString::fromLatin1(k));
}

inline VProject addProject(const QString& name, ProjectState state, const std::function<void(VProject&)>& tweak = {}) {
    static int n = 0;
    VProject p;
    // The counter is written in base 36, padded to ten digits: the 1st project ends in 0000000001,
    // the 36th in 0000000010. It is not reset between tests, so pids do not repeat within a run.
    p.pid = QStringLiteral("20261221-%1").arg(++n, 10, 36, QLatin1Char('0'));
    p.video_url =
        QUrl::fromLocalFile(QStringLiteral("/media/") + name + QStringLiteral(".mp4")).toString(QUrl::FullyEncoded);
    // Fills in the clip's facts without a real file at the URL. It comes before the tweak so that
    // a test can override them, as the 16000 x 16 banner does.
    setProbedClipFacts(p);
    p.state = state;
    // Derived from the argument, so a tweak that changes the state must set the group as well.
    p.order_group = orderGroup(state);
    p.aiModel = modelFor(QStringLiteral("Resr"));
    // Runs before the transaction below is opened, because tweaks call modelFor, which may open
    // one of its own.
    if (tweak)
        tweak(p);
    WriteTransaction txn;
    txn.add(p);
    return p;
}

inline void clearProjects() {
    WriteTransaction txn;
    for (const VProject& p : db().projects())
        txn.remove(p);
}

// Returns a fresh copy from the database, unaffected by changes to p. The project must still
// exist, as the result is dereferenced unchecked.
inline VProject stored(const VProject& p) { return *db().project(p.key); }

class ProjectsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The database and settings are shared by all tests in the process, so what an earlier
        // test left is removed here, before the test, instead of after it.
        clearProjects();
        seedCatalogue();
        AppSettings::newprojModelKey().reset();
        AppSettings::newprojScale().reset();
        AppSettings::newprojQuality().reset();
    }
    // "cache" in the test home, made and chosen as the cache folder; its path.
    static QString useCacheFolder() {
        const QString cache = testHome() + QStringLiteral("/cache");
        QDir().mkpath(cache);
        // SetUp does not reset this setting, so the folder stays chosen for later tests in the
        // same process.
        AppSettings::cacheFolder().set(QUrl::fromLocalFile(cache));
        return cache;
    }
};

}  // namespace corvane::test
